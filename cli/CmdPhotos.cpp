// corvane-cli photos: the photo folders that the sync puts on the stick, one album each.
#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "core/LinkList.h"
#include "media/Photos.h"
#include "platform/CurrentFolder.h"
#include "platform/Files.h"

using namespace syncing;
using namespace media;

namespace {

// Lists and edits the stored list of photo folders. RunPhotos checks the shape of the arguments
// before it starts the engine, and this text is the error for a form it does not know. Add and
// Change load the whole list, alter it in memory and save it back, so a refused call, which
// returns before the save, leaves the stored list as it was.
constexpr const char* kUsage =
    "usage: photos | photos add DIR [NAME] | photos remove NAME | photos check NAME | photos uncheck NAME";

int List() {
    core::cLinkList folders(true);
    LoadPhotoFolders(folders);
    if (!folders.First()) {
        std::printf("No photo folders.\n");
        return cli::kExitOk;
    }
    for (auto* f : core::Each<cPhotosDir>(folders))
        std::printf("[%c] %s\t%u\t%s\n", f->m_checked ? 'x' : ' ', cli::Printable(f->m_name.View()).c_str(),
                    f->m_photoCount, cli::Printable(f->m_path.View()).c_str());
    return cli::kExitOk;
}

// Takes the path as absolute, because a relative one would mean another folder in a later run from
// elsewhere. Trailing slashes are cut before the name is taken: "/pics/Trip/" becomes "/pics/Trip"
// and the album "Trip". The size check keeps "/" from being cut to nothing.
int Add(const std::string& dir, const std::string* givenName) {
    std::string folder = platform::AbsolutePath(dir);
    if (folder.empty() || !platform::IsFolderPath(folder))
        return cli::UsageError("'" + dir + "' is not a folder", "photos");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The album is named after the folder's last name ("/" has none).
    std::u16string name = cli::Wide(givenName ? *givenName : folder.substr(folder.rfind('/') + 1));
    // A given NAME and one taken from the path pass the same check.
    if (!IsSafeAlbumName(name))
        return cli::UsageError("'" + cli::Utf8(name) + "' cannot be an album name (give NAME)", "photos");
    core::cLinkList folders(true);
    LoadPhotoFolders(folders);
    folders.Add(new cPhotosDir(name.c_str(), cli::Wide(folder).c_str(), true));
    SavePhotoFolders(folders);
    return cli::kExitOk;
}

// remove, check and uncheck act on every folder of that name (several may share an album).
int Change(const std::string& action, const std::string& nameText) {
    std::u16string name = cli::Wide(nameText);
    core::cLinkList folders(true);
    LoadPhotoFolders(folders);
    bool found = false;
    if (folders.First()) {
        do {
            auto* f = folders.CurrentAs<cPhotosDir>();
            // In a do-while loop, continue jumps to the condition, so Next() still runs and the
            // walk goes on past entries that do not match.
            if (!f || f->m_name.View() != name) continue;
            found = true;
            // RunPhotos lets only three words through, so anything but remove is check or uncheck,
            // and the comparison gives true or false for m_checked.
            if (action == "remove")
                folders.RemoveCurrent();
            else
                f->m_checked = action == "check";
        } while (folders.Next());
    }
    if (!found) {
        std::fprintf(stderr, "corvane-cli: no photo folder named '%s'\n", nameText.c_str());
        return cli::kExitRefused;
    }
    SavePhotoFolders(folders);
    return cli::kExitOk;
}

int RunPhotos(cli::cContext& context) {
    const auto& a = context.args;
    if (a.empty()) {
        cli::StartEngine(context);
        return List();
    }
    if (a[0] == "add" && (a.size() == 2 || a.size() == 3)) {
        cli::StartEngine(context);
        // The pointer is into context.args, which outlives the call; null makes Add take the
        // folder's own name.
        return Add(a[1], a.size() == 3 ? &a[2] : nullptr);
    }
    if ((a[0] == "remove" || a[0] == "check" || a[0] == "uncheck") && a.size() == 2) {
        cli::StartEngine(context);
        return Change(a[0], a[1]);
    }
    return cli::UsageError(kUsage, "photos");
}

const cli::cRegistrar reg(
    {"photos", "list or change the photo folders",
     "Usage: corvane-cli photos\n"
     "       corvane-cli photos add DIR [NAME]\n"
     "       corvane-cli photos remove NAME\n"
     "       corvane-cli photos check NAME | uncheck NAME\n"
     "Without arguments lists each folder: [x] when checked, the album name, the number\n"
     "of pictures and the folder's path. add lists DIR as a checked album named NAME (the\n"
     "folder's own name by default); remove, check and uncheck act on every folder of\n"
     "that album name. Exit 1 when no folder has the name.\n",
     &RunPhotos});

}  // namespace
