#include "ScreenshotShortcut.h"

#include <array>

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

    constexpr const char* failedMessage = "Failed to save screenshot.";

    /** The target folder, made when missing; a null file when there is none. */
    juce::File screenshotFolder()
    {
        const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

        if (desktop == juce::File())
            return {};

        auto folder = desktop.getChildFile ("PluginScreenshots");

        if (! folder.isDirectory())
            folder.createDirectory();

        return folder.isDirectory() ? folder : juce::File();
    }

    /** Encodes the snapshot in memory first, so that a failed encode writes nothing,
        and returns the number of bytes written, or -1. */
    juce::int64 writePng (const juce::Image& snapshot, juce::FileOutputStream& out)
    {
        if (! snapshot.isValid())
            return -1;

        juce::MemoryOutputStream png;

        if (! juce::PNGImageFormat().writeImageToStream (snapshot, png) || png.getDataSize() == 0)
            return -1;

        if (! out.write (png.getData(), png.getDataSize()))
            return -1;

        out.flush();
        return out.getStatus().wasOk() ? (juce::int64) png.getDataSize() : -1;
    }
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

void saveScreenshots (juce::Component& editor, const juce::String& productName)
{
    // The pictures show the editor as it was at the key press, all taken before any file work.
    std::array<juce::Image, resolutions.size()> snapshots;

    for (size_t i = 0; i < resolutions.size(); ++i)
        snapshots[i] = editor.createComponentSnapshot (editor.getLocalBounds(), false, (float) resolutions[i].scale);

    const auto folder = screenshotFolder();

    if (folder == juce::File())
    {
        juce::Logger::writeToLog (failedMessage);
        return;
    }

    // Declared before the streams, so that every stream is closed before its
    // temporary file is deleted.
    std::array<std::unique_ptr<juce::TemporaryFile>, resolutions.size()> temporaries;
    std::array<std::unique_ptr<juce::FileOutputStream>, resolutions.size()> streams;
    auto allOpened = true;

    for (size_t i = 0; i < resolutions.size() && allOpened; ++i)
    {
        const auto target = folder.getChildFile (productName + resolutions[i].fileSuffix);

        // A folder in the file's place could never be replaced by the image.
        if (target.isDirectory())
        {
            allOpened = false;
            continue;
        }

        temporaries[i] = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
        streams[i] = std::make_unique<juce::FileOutputStream> (temporaries[i]->getFile(), 0x8000);
        allOpened = streams[i]->openedOk();
    }

    if (! allOpened)
    {
        juce::Logger::writeToLog (failedMessage);
        return;
    }

    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        const auto bytesWritten = writePng (snapshots[i], *streams[i]);
        streams[i].reset(); // closed before the move: a platform may refuse to move an open file

        // The size check also catches a buffered write that failed inside flush(),
        // which FileOutputStream does not report.
        const auto& temporary = *temporaries[i];
        const auto saved = bytesWritten > 0
                           && temporary.getFile().getSize() == bytesWritten
                           && temporary.overwriteTargetFileWithTemporary();

        juce::Logger::writeToLog (saved ? resolutions[i].savedMessage + temporary.getTargetFile().getFullPathName()
                                        : juce::String (failedMessage));
    }
}
