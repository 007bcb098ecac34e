// The `tintora` entry point: parses the command line and runs the program.
#include "app/LocalizationManager.h"
#include "app/services/GlobalControl.h"
#include "gallery/ImportPicture.h"
#include "main/options.h"
#include "main/run_loop.h"
#include "main/start/OpenPicture.h"
#include "main/start/StartApp.h"

#include <cstdlib>
#include <iostream>

#ifdef __ANDROID__
#include <SDL_main.h> // renames main to SDL_main, which SDL's Java activity calls
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = Tintora1::parseOptions(args, error);
    if (!options) {
        std::cerr << "tintora: " << error << "\n" << Tintora1::usageText();
        return 2;
    }
    if (options->help) {
        std::cout << Tintora1::usageText();
        return 0;
    }
    auto startApp = [](plat::Engine& engine, const Tintora1::Options& o) {
#ifndef __ANDROID__
        // The command line's language, else the one the locale variables name (Android
        // asks the phone).
        Tintora1::LocalizationManager::SetDesktopLanguage(
            !o.lang.empty() ? o.lang
                            : Tintora1::LocalizationManager::LanguageFromLocale(
                                  std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")));
#endif
        Tintora1::GlobalControl* globalControl = Tintora1::StartApp(engine);
        if (globalControl && !o.openPicture.empty())
            Tintora1::OpenPicture(*globalControl, o.openPicture, o.openVector);
        if (globalControl && !o.importImage.empty())
            Tintora1::ImportPicture(*globalControl, o.importImage, [](const std::string& name) {
                if (Tintora1::GlobalControl* current = Tintora1::GlobalControl::Instance())
                    Tintora1::OpenPicture(*current, Tintora1::ContentAddress::ImportedPictureFolder(name),
                                          false);
            });
    };
    // An image dropped on the window becomes a picture, as with --import; it shows on the
    // gallery's My pictures page.
    auto onDrop = [](const std::string& file) {
        if (Tintora1::GlobalControl* globalControl = Tintora1::GlobalControl::Instance())
            Tintora1::ImportPicture(*globalControl, file);
    };
    return Tintora1::runApp(*options, startApp, std::cout, onDrop);
}
