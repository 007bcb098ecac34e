// SelectionPanel: the my-works tab (grid, selected-work panel) and the privacy and feedback
// buttons. Their objects are found and bound at set-up; what the actions do belongs to the
// my-works and privacy work that follows, so for now they leave the screen as it is.
#include "gallery/SelectionPanel.h"

#include "gallery/HistoricalTextureItem.h"

namespace Tintora1 {

void SelectionPanel::ShowHistoricalAlbum() {}

void SelectionPanel::HideHistoricalAlbum() {}

void SelectionPanel::HistoricalTextureItemClick(std::shared_ptr<TextureInfo>,
                                                std::shared_ptr<HistoricalObject>,
                                                std::shared_ptr<plat::Texture>,
                                                std::shared_ptr<plat::Texture>) {}

void SelectionPanel::SelectedHistoricalDeleteClick() {}

void SelectionPanel::SelectedHistoricalContinueClick() {}

void SelectionPanel::SelectedHistoricalShareClick() {}

void SelectionPanel::SelectedHistoricalCancelClick() {}

void SelectionPanel::LoadHistoricalAlbum() {}

void SelectionPanel::OnShowPrivacyPolicy() {}

void SelectionPanel::OnShowOpinionClick() {}

void SelectionPanel::ShowPrivacyPolicyOnFirstRun() {}

} // namespace Tintora1
