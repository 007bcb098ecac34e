#include "fault_app.h"

#include "app/AppPrefs.h"
#include "app/BasePanel.h"
#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "content/ObjectsFullName.h"
#include "main/start/StartApp.h"
#include "platform/fs.h"
#include "support/resource_root.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace contenttest {

namespace stdfs = std::filesystem;

namespace {

// A screen that loads nothing: it notes its lifecycle, and as the colouring screen it
// hides the loading indicator on entry, as the real one does once the board stands.
class StandInPanel : public Tintora1::BasePanel {
public:
    void OnEnter() override {
        BasePanel::OnEnter();
        FaultApp::panelJournal().push_back("Enter " + gameObject().name());
        if (gameObject().name() == "GamePanel")
            if (auto* gc = Tintora1::GlobalControl::Instance())
                if (auto* loading = gc->GetLoadingItem())
                    loading->HideLoading();
    }
    void OnExit() override {
        FaultApp::panelJournal().push_back("Exit " + gameObject().name());
        BasePanel::OnExit();
    }
};

void restoreCa(plat::Fetcher& fetcher) {
    const char* env = std::getenv("TINTORA_CA_FILE");
    fetcher.setExtraCaFile(env ? env : "");
}

} // namespace

std::vector<std::string>& FaultApp::panelJournal() {
    static std::vector<std::string> journal;
    return journal;
}

FaultApp::FaultApp(const std::string& contentBase, Options options) {
    Tintora1::RegisterAppComponents();
    plat::ComponentRegistry::add<StandInPanel>("FaultStandInPanel");
    EventCenter::Clear();
    panelJournal().clear();

    // The build's resources, with this app's own panel folder: the real templates copied,
    // the stand-ins written in their place.
    resourceRoot_ = testsupport::makeLinkedResourceRoot("tintora-fault-res", {});
    if (const char* built = std::getenv("TINTORA_RESOURCES"); built && !resourceRoot_.empty()) {
        for (const auto& entry : stdfs::directory_iterator(stdfs::path(built) / "UIPanelPrefabs"))
            stdfs::copy_file(entry.path(), resourceRoot_ / "UIPanelPrefabs" / entry.path().filename(),
                             stdfs::copy_options::overwrite_existing);
    }
    for (const std::string& panel : options.standInPanels)
        std::ofstream(resourceRoot_ / "UIPanelPrefabs" / (panel + ".json"))
            << R"({"name": ")" << panel
            << R"(", "components": [{"type": "CanvasGroup"}, {"type": "FaultStandInPanel"}]})";

    tintora::test::HeadlessApp::Options appOptions;
    appOptions.resourceRoot = resourceRoot_.string();
    app_ = std::make_unique<tintora::test::HeadlessApp>(appOptions);
    dataDir_ = app_->dataDir();
    if (!options.dataRoot.empty()) {
        dataDir_ = options.dataRoot;
        plat::fs::setDataRoot(dataDir_.string());
    }
    prefs_ = std::make_unique<plat::Prefs>((dataDir_ / "prefs.json").string());
    Tintora1::SetAppPrefs(prefs_.get());

    plat::Fetcher& fetcher = plat::appFetcher();
    savedLimits_ = fetcher.limits();
    fetcher.setLimits(options.limits);
    if (!options.caFile.empty())
        fetcher.setExtraCaFile(options.caFile);
    if (!Tintora1::ObjectsFullName::SetContentBase(contentBase))
        return;
    if (options.beforeStart)
        options.beforeStart(dataDir_);
    plat::pollFetcherEachFrame(app_->engine(), fetcher);
    gc_ = Tintora1::StartApp(app_->engine());
}

FaultApp::~FaultApp() {
    // The engine goes first: its routines hold requests of the app's fetcher.
    app_.reset();
    Tintora1::SetAppPrefs(nullptr);
    prefs_.reset();
    EventCenter::Clear();
    Tintora1::ObjectsFullName::ResetContentBases();
    plat::Fetcher& fetcher = plat::appFetcher();
    fetcher.setLimits(savedLimits_);
    restoreCa(fetcher);
    std::error_code ec;
    if (!resourceRoot_.empty())
        stdfs::remove_all(resourceRoot_, ec);
}

bool FaultApp::runUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (pred())
            return true;
        app_->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

bool FaultApp::runUntilQuiet(int maxFrames) {
    // A routine may start its next request a frame after the last one answered, so quiet
    // means no request for several frames in a row.
    int quietFrames = 0;
    return runUntil(
        [&] {
            quietFrames = plat::appFetcher().pending() == 0 ? quietFrames + 1 : 0;
            return quietFrames > 5;
        },
        maxFrames);
}

} // namespace contenttest
