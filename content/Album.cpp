/*
 * Takes an album's category and names at construction and its gallery views later through plain
 * setters, where a repeated call replaces the view held before and nothing else in the album
 * changes.
 */
#include "content/Album.h"

namespace Tintora1 {

Album::Album(AlbumCategory albumCategory, std::string albumName, std::string albumFolderName)
    : albumCategory(albumCategory), albumName(std::move(albumName)),
      albumFolderName(std::move(albumFolderName)) {}

void Album::SetPanel_Main_Scroll_AlbumChildren(plat::ScrollRect* scroll_Children) {
    Main_Scroll_AlbumChildren = scroll_Children;
}

void Album::SetPanel_All_Scroll_AlbumChildren(plat::ScrollRect* scroll_Children) {
    All_Scroll_AlbumChildren = scroll_Children;
}

void Album::SetPanel_All(plat::GameObject* panelObject) {
    All_Scroll = panelObject;
}

} // namespace Tintora1
