// crash_content.h — what the save worker writes in each generation, and how to recognise it.
//
// Generation g of a picture is a progress record whose coloured-region list starts with g
// and runs on for 1 + g % 40 entries, with hints g % 4 and progress text "(g % 101)%", and
// a coloured board of noise seeded by g and the picture. The preference store holds the
// unlocked-pictures list "w<g>_0" ... "w<g>_<g % 5>" and the integer "crash_counter" = g.
// A file that holds anything else is a mix of two saves or a part of one.
#pragma once

#include "platform/render.h"
#include "progress/HistoricalObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace crashtest {

inline constexpr int pictureCount = 4;
inline constexpr const char* albumName = "花园";
inline constexpr const char* albumFolder = "Album3";
inline constexpr const char* counterKey = "crash_counter";
// The coloured board, before the store halves it.
inline constexpr int boardSize = 512;

inline std::string pictureName(int picture) {
    return "crash_picture_" + std::to_string(picture);
}

inline Tintora1::HistoricalObject recordFor(int picture, int32_t generation) {
    Tintora1::HistoricalObject record(albumName, pictureName(picture), albumFolder, picture % 2 == 1, false);
    for (int32_t i = 0; i < 1 + generation % 40; ++i)
        record.List_HistoricalColoring.push_back(generation + i);
    record.SetNumberOfPrompts(generation % 4);
    record.SetColoringProgress(std::to_string(generation % 101) + "%");
    record.UpdateStorageTime();
    return record;
}

// The generation a record belongs to, or -1 when it matches none (a mix, a part).
inline int32_t generationOf(const Tintora1::HistoricalObject& record, int picture) {
    if (record.List_HistoricalColoring.empty())
        return -1;
    const int32_t g = record.List_HistoricalColoring.front();
    const Tintora1::HistoricalObject expected = recordFor(picture, g);
    const bool same = record.List_HistoricalColoring == expected.List_HistoricalColoring &&
                      record.NumberOfPrompts == expected.NumberOfPrompts &&
                      record.ColoringProgress == expected.ColoringProgress && record.AlbumName == albumName &&
                      record.TextureInfoName == pictureName(picture) &&
                      record.TextureInfoFolderName == albumFolder &&
                      record.IsPureVector == expected.IsPureVector && record.StorageTime.has_value();
    return same ? g : -1;
}

// Noise, so that the saved PNG is large and any mix of two shows.
inline std::shared_ptr<plat::Texture> boardFor(int picture, int32_t generation) {
    auto board = std::make_shared<plat::Texture>(boardSize, boardSize);
    uint32_t state =
        2463534242u ^ static_cast<uint32_t>(generation * 2654435761u) ^ static_cast<uint32_t>(picture);
    for (uint8_t& byte : board->data()) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state >> 24);
    }
    board->apply();
    return board;
}

inline std::vector<std::string> unlockedFor(int32_t generation) {
    std::vector<std::string> list;
    for (int i = 0; i <= generation % 5; ++i)
        list.push_back("w" + std::to_string(generation) + "_" + std::to_string(i));
    return list;
}

// The generation of a stored unlocked list, or -1.
inline int32_t generationOf(const std::vector<std::string>& unlocked) {
    if (unlocked.empty() || unlocked.front().size() < 4 || unlocked.front()[0] != 'w')
        return -1;
    const std::string first = unlocked.front();
    const int32_t g = std::atoi(first.substr(1, first.find('_') - 1).c_str());
    return unlockedFor(g) == unlocked ? g : -1;
}

} // namespace crashtest
