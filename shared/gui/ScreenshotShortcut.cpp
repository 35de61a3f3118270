#include "ScreenshotShortcut.h"

#include <array>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
    struct Resolution
    {
        int scale;
        const char* fileSuffix;
        const char* savedMessage;
    };

    constexpr std::array<Resolution, 3> resolutions { {
        { 2, "_2.png", "Screenshot saved at double resolution to: " },
        { 4, "_4.png", "Screenshot saved at quadruple resolution to: " },
        { 8, "_8.png", "Screenshot saved at eight-times resolution to: " },
    } };

    constexpr const char* folderName = "PluginScreenshots";

    bool logFailure (const juce::String& pathAtFault)
    {
        juce::Logger::writeToLog (juce::String ("Failed to save screenshot. ") + pathAtFault);
        return false;
    }

    bool encodePng (const juce::Image& snapshot, juce::MemoryBlock& png)
    {
        if (! snapshot.isValid())
            return false;

        juce::MemoryOutputStream out (png, false);
        return juce::PNGImageFormat().writeImageToStream (snapshot, out) && out.getDataSize() > 0;
    }

    /** An existing file or folder that a new image could not replace. */
    bool cannotBeReplaced (const juce::File& target)
    {
        if (! target.exists())
            return false;

        if (target.isDirectory() || ! target.hasWriteAccess())
            return true;

       #if ! JUCE_WINDOWS
        // For root, access (W_OK) allows any file, so the mode bits say whether it is read-only.
        struct stat info;

        if (stat (target.getFullPathName().toRawUTF8(), &info) == 0
             && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return true;
       #endif

        return false;
    }

    /** A hidden sibling that does not exist yet, such as ".Quorrenfeld_2_backup1f2e3d4c.png". */
    juce::File hiddenSibling (const juce::File& target, const char* role)
    {
        juce::File sibling;

        do
        {
            sibling = target.getSiblingFile ("." + target.getFileNameWithoutExtension() + role
                                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                             + target.getFileExtension());
        }
        while (sibling.exists());

        return sibling;
    }

    /** Writes the whole image to a new file; false when any byte may be missing. */
    bool writeFile (const juce::MemoryBlock& png, const juce::File& file)
    {
        {
            juce::FileOutputStream out (file, 0x8000);

            if (! out.openedOk() || ! out.write (png.getData(), png.getSize()))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        // Closed first: the size also catches a buffered write that failed inside
        // flush(), which FileOutputStream does not report.
        return file.getSize() == (juce::int64) png.getSize();
    }

    /** One target's way from its temporary file to its place, and back. */
    struct Replacement
    {
        juce::File target, temporary, backup;
        bool movedAside = false, placed = false;
    };

    /** The three replacements; no temporary file outlives it. */
    struct Replacements
    {
        ~Replacements()
        {
            for (auto& r : items)
                if (r.temporary != juce::File())
                    r.temporary.deleteFile();
        }

        /** Moves each existing target aside and its new image in; returns the
            target whose move failed, or nullptr when all three are in place. */
        const Replacement* commit (const ScreenshotFileMove& move)
        {
            for (auto& r : items)
            {
                if (r.target.exists())
                {
                    r.backup = hiddenSibling (r.target, "_backup");
                    r.movedAside = move (r.target, r.backup);

                    if (! r.movedAside)
                        return &r;
                }

                r.placed = move (r.temporary, r.target);

                if (! r.placed)
                    return &r;
            }

            return nullptr;
        }

        /** Takes every new image out again and puts each earlier file back. */
        void undo (const ScreenshotFileMove& move)
        {
            for (auto r = items.rbegin(); r != items.rend(); ++r)
            {
                if (r->placed)
                    r->target.deleteFile();

                // A backup that cannot be put back is left where it is: it is the only copy.
                if (r->movedAside)
                    move (r->backup, r->target);
            }
        }

        void deleteBackups()
        {
            for (auto& r : items)
                if (r.movedAside)
                    r.backup.deleteFile();
        }

        std::array<Replacement, resolutions.size()> items;
    };
}

juce::KeyPress screenshotKeyPress()
{
    return juce::KeyPress ('s', juce::ModifierKeys::altModifier, 0);
}

bool handleScreenshotKey (const juce::KeyPress& key, juce::Component& editor, const juce::String& productName)
{
    if (key != screenshotKeyPress())
        return false;

    saveScreenshots (editor, productName);
    return true;
}

bool saveScreenshots (juce::Component& editor, const juce::String& productName)
{
    return saveScreenshots (editor, productName, [] (const juce::File& from, const juce::File& to)
    {
        return from.moveFileTo (to);
    });
}

bool saveScreenshots (juce::Component& editor, const juce::String& productName, const ScreenshotFileMove& move)
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    if (desktop == juce::File())
        return logFailure (folderName);

    const auto folder = desktop.getChildFile (folderName);
    Replacements replacements;

    for (size_t i = 0; i < resolutions.size(); ++i)
        replacements.items[i].target = folder.getChildFile (productName + resolutions[i].fileSuffix);

    // The pictures show the editor as it was at the key press, all taken before any file work.
    std::array<juce::Image, resolutions.size()> snapshots;

    for (size_t i = 0; i < resolutions.size(); ++i)
        snapshots[i] = editor.createComponentSnapshot (editor.getLocalBounds(), false, (float) resolutions[i].scale);

    std::array<juce::MemoryBlock, resolutions.size()> images;

    for (size_t i = 0; i < resolutions.size(); ++i)
        if (! encodePng (snapshots[i], images[i]))
            return logFailure (replacements.items[i].target.getFullPathName());

    if (! folder.isDirectory())
        folder.createDirectory();

    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return logFailure (folder.getFullPathName());

    for (const auto& r : replacements.items)
        if (cannotBeReplaced (r.target))
            return logFailure (r.target.getFullPathName());

    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        auto& r = replacements.items[i];
        r.temporary = hiddenSibling (r.target, "_temp");

        if (! writeFile (images[i], r.temporary))
            return logFailure (r.target.getFullPathName());
    }

    if (const auto* failed = replacements.commit (move))
    {
        replacements.undo (move);
        return logFailure (failed->target.getFullPathName());
    }

    replacements.deleteBackups();

    for (size_t i = 0; i < resolutions.size(); ++i)
        juce::Logger::writeToLog (resolutions[i].savedMessage + replacements.items[i].target.getFullPathName());

    return true;
}
