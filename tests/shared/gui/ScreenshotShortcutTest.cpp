#include "gui/ScreenshotShortcut.h"

#include "PixelProbes.h"
#include "TemporaryHome.h"

#include <array>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
    /** A stand-in editor: a background, a white corner square and a red child. */
    struct Picture : juce::Component
    {
        // Lays out the areas the pixel probes rely on: white at (0, 0) to (10, 10), red at (20,
        // 20) to (30, 30), yellow at (40, 40), and the background elsewhere. Moving or resizing
        // any of them means changing the probes too.
        explicit Picture (juce::Colour backgroundToUse) : background (backgroundToUse)
        {
            child.colour = juce::Colours::red;
            addAndMakeVisible (child);
            child.setBounds (20, 20, 10, 10);

            // Half outside the editor: only the inside half is pictured.
            addAndMakeVisible (overhang);
            overhang.colour = juce::Colours::yellow;
            overhang.setBounds (40, 40, 20, 20);

            // Width and height differ, so a picture with the two swapped fails the size checks.
            // The overhanging square spans 40 to 60 both ways, which leaves 5 x 10 pixels of it
            // inside.
            setSize (45, 50);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (background);
            g.setColour (juce::Colours::white);
            g.fillRect (0, 0, 10, 10);
        }

        struct Square : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (colour); }
            juce::Colour colour;
        };

        juce::Colour background;
        Square child, overhang;
    };

    // Keeps messages in the order they arrive, so comparing the whole array checks their order and
    // number as well as their text.
    struct LogCapture : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    };

    /** A limit on the size of files this process writes; writes past it fail
        (SIGXFSZ ignored, so that they return an error instead of ending the process). */
    struct FileSizeLimit
    {
        // The limit holds for the whole process, not just for the code under test, so an instance
        // should live no longer than the save it is meant to break.
        explicit FileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &previous);
            // Copying the old limits keeps the hard limit as it was. Lowering only the soft one
            // lets the destructor raise it again without special rights.
            auto limited = previous;
            limited.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limited);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        }

        ~FileSizeLimit()
        {
            // The limit goes back before the signal handler, so no write can meet the low limit
            // while the signal may still end the process.
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    juce::Image decode (const juce::File& file)
    {
        return juce::ImageFileFormat::loadFrom (file);
    }

    // A file that is missing or unreadable gives an empty block rather than an error, so
    // comparisons should start from a save known to have worked.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    /** The size of the PNG the test itself makes of the snapshot at a scale. */
    size_t encodedSize (juce::Component& component, int scale)
    {
        juce::MemoryOutputStream out;
        // Encodes into memory, so the size can be learnt without touching the folder and before
        // any file size limit applies.
        juce::PNGImageFormat().writeImageToStream (component.createComponentSnapshot (component.getLocalBounds(), false, (float) scale), out);
        return out.getDataSize();
    }

    /** The one line a failed save logs: the failure text and the path at fault. */
    juce::String failedLine (const juce::File& atFault)
    {
        return "Failed to save screenshot. " + atFault.getFullPathName();
    }
}

//==============================================================================
class Screenshots : public ::testing::Test
{
protected:
    // The desktop location is checked before anything is saved. A fatal failure here keeps the
    // test body from running, so no test writes to a desktop outside the temporary home.
    void SetUp() override
    {
        ASSERT_TRUE (temporaryHome.exists());

        // JUCE finds the desktop through $HOME (and ~/.config/user-dirs.dirs, absent here).
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userDesktopDirectory), home.getChildFile ("Desktop"));

        juce::Logger::setCurrentLogger (&log);
    }

    void TearDown() override
    {
        // The logger is a member of the fixture and JUCE holds just a pointer to it, so it must be
        // withdrawn before the fixture is destroyed.
        juce::Logger::setCurrentLogger (nullptr);
    }

    juce::File folder() const            { return home.getChildFile ("Desktop").getChildFile ("PluginScreenshots"); }
    juce::File file (int scale) const    { return folder().getChildFile ("Quorrenfeld_" + juce::String (scale) + ".png"); }

    // The order matters: tests compare this array as a whole, and one picks its first two entries
    // by index.
    juce::StringArray savedLines() const
    {
        return juce::StringArray ("Screenshot saved at double resolution to: " + file (2).getFullPathName(),
                                  "Screenshot saved at quadruple resolution to: " + file (4).getFullPathName(),
                                  "Screenshot saved at eight-times resolution to: " + file (8).getFullPathName());
    }

    /** Everything in the folder, hidden files included: no temporary file may stay behind. */
    juce::StringArray folderContents() const
    {
        juce::StringArray names;
        for (const auto& f : folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        // Directory listings come in no fixed order; sorting makes the result comparable with a
        // literal list.
        names.sort (false);
        return names;
    }

    /** A first good save whose files the failure cases must leave alone. */
    std::array<juce::MemoryBlock, 3> saveEarlierScreenshots()
    {
        Picture earlier (juce::Colours::blue);
        EXPECT_TRUE (saveScreenshots (earlier, "Quorrenfeld"));
        EXPECT_EQ (log.lines, savedLines());
        log.lines.clear();
        return { bytesOf (file (2)), bytesOf (file (4)), bytesOf (file (8)) };
    }

    void expectUnchanged (const std::array<juce::MemoryBlock, 3>& earlier, std::initializer_list<int> scales = { 2, 4, 8 })
    {
        for (auto scale : scales)
        {
            const auto index = scale == 2 ? 0 : scale == 4 ? 1 : 2;
            EXPECT_EQ (bytesOf (file (scale)), earlier[(size_t) index]) << "the _" << scale << " file changed";
        }
    }

    // Must be declared before `home`, which is initialised from it.
    TemporaryHome temporaryHome { "kelvra-home-" };
    const juce::File home = temporaryHome.folder();
    LogCapture log;
};

TEST_F (Screenshots, FirstSaveMakesTheFolderAndThreeFilesAtTwoFourAndEightTimesTheSize)
{
    Picture editor (juce::Colours::blue);
    ASSERT_FALSE (folder().exists());

    EXPECT_TRUE (saveScreenshots (editor, "Quorrenfeld"));

    EXPECT_EQ (log.lines, savedLines());
    EXPECT_EQ (folderContents(), juce::StringArray ("Quorrenfeld_2.png", "Quorrenfeld_4.png", "Quorrenfeld_8.png"));

    for (auto scale : { 2, 4, 8 })
    {
        const auto image = decode (file (scale));
        ASSERT_TRUE (image.isValid()) << scale;
        EXPECT_EQ (image.getWidth(), 45 * scale);
        EXPECT_EQ (image.getHeight(), 50 * scale);

        // What the editor showed, children included, scaled.
        EXPECT_TRUE (probes::pixelIs (image, 5 * scale, 5 * scale, juce::Colours::white)) << scale;
        EXPECT_TRUE (probes::pixelIs (image, 25 * scale, 25 * scale, juce::Colours::red)) << scale;
        EXPECT_TRUE (probes::pixelIs (image, 42 * scale, 47 * scale, juce::Colours::yellow)) << scale;
        EXPECT_TRUE (probes::pixelIs (image, 35 * scale, 10 * scale, juce::Colours::blue)) << scale;
    }
}

TEST_F (Screenshots, TheProductNameNamesTheFiles)
{
    Picture editor (juce::Colours::blue);
    saveScreenshots (editor, "Tessarine");

    EXPECT_EQ (folderContents(), juce::StringArray ("Tessarine_2.png", "Tessarine_4.png", "Tessarine_8.png"));
    ASSERT_EQ (log.lines.size(), 3);
    EXPECT_EQ (log.lines[0], "Screenshot saved at double resolution to: " + folder().getChildFile ("Tessarine_2.png").getFullPathName());
}

TEST_F (Screenshots, ASecondSaveReplacesTheFilesRatherThanAppending)
{
    saveEarlierScreenshots();

    Picture editor (juce::Colours::green);
    saveScreenshots (editor, "Quorrenfeld");
    EXPECT_EQ (log.lines, savedLines());

    // Values above 0x7f need the cast, since narrowing them to a signed char inside braces does
    // not compile.
    const char iend[] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', (char) 0xae, 0x42, 0x60, (char) 0x82 };

    for (auto scale : { 2, 4, 8 })
    {
        const auto bytes = bytesOf (file (scale));
        // Fatal, because the comparison below steps back from the end of the data and would start
        // before the buffer if the file were shorter.
        ASSERT_GT (bytes.getSize(), sizeof (iend));

        // Exactly one PNG: its end chunk closes the file, and there is only one.
        EXPECT_EQ (memcmp (static_cast<const char*> (bytes.getData()) + bytes.getSize() - sizeof (iend), iend, sizeof (iend)), 0);
        EXPECT_EQ (bytes.toString().indexOf ("IEND"), bytes.toString().lastIndexOf ("IEND"));
        // A decoder reads from the front, so a PNG appended to the old file would still show blue
        // here.
        EXPECT_TRUE (probes::pixelIs (decode (file (scale)), 35 * scale, 10 * scale, juce::Colours::green)) << scale;
    }

    EXPECT_EQ (folderContents().size(), 3);
}

TEST_F (Screenshots, AFolderThatCannotBeMadeLogsOneFailureNamingItAndWritesNothing)
{
    // A plain file where the desktop folder should be.
    const auto desktop = home.getChildFile ("Desktop");
    ASSERT_TRUE (desktop.replaceWithText ("not a folder"));
    Picture editor (juce::Colours::blue);

    EXPECT_FALSE (saveScreenshots (editor, "Quorrenfeld"));

    EXPECT_EQ (log.lines, juce::StringArray (failedLine (folder())));
    EXPECT_TRUE (desktop.existsAsFile());
    EXPECT_EQ (desktop.loadFileAsString(), "not a folder");
    EXPECT_TRUE (home.findChildFiles (juce::File::findFilesAndDirectories, true, "*PluginScreenshots*").isEmpty());
    EXPECT_TRUE (home.findChildFiles (juce::File::findFiles, true, "*.png").isEmpty());
}

TEST_F (Screenshots, WritesThatFailLeaveTheEarlierFilesAndLogOneFailure)
{
    const auto earlier = saveEarlierScreenshots();
    Picture editor (juce::Colours::green);

    {
        const FileSizeLimit nothingFits (0);
        EXPECT_FALSE (saveScreenshots (editor, "Quorrenfeld"));
    }

    EXPECT_EQ (log.lines, juce::StringArray (failedLine (file (2))));
    expectUnchanged (earlier);
    EXPECT_EQ (folderContents().size(), 3) << folderContents().joinIntoString (", ");
}

TEST_F (Screenshots, AWriteThatFailsForTheLastFileLeavesAllThreeAsTheyWere)
{
    const auto earlier = saveEarlierScreenshots();
    Picture editor (juce::Colours::green);

    const auto size4 = encodedSize (editor, 4), size8 = encodedSize (editor, 8);
    ASSERT_GT (size8, size4 + 2);

    {
        // The _2 and _4 images fit, the _8 one does not.
        const FileSizeLimit eightTimesDoesNotFit ((rlim_t) (size4 + (size8 - size4) / 2));
        EXPECT_FALSE (saveScreenshots (editor, "Quorrenfeld"));
    }

    EXPECT_EQ (log.lines, juce::StringArray (failedLine (file (8))));
    expectUnchanged (earlier);
    EXPECT_EQ (folderContents().size(), 3) << folderContents().joinIntoString (", ");
}

TEST_F (Screenshots, AnInvalidSnapshotIsNotWritten)
{
    const auto earlier = saveEarlierScreenshots();
    Picture editor (juce::Colours::green);
    editor.setSize (0, 0); // nothing to picture: the snapshots are null images

    EXPECT_FALSE (saveScreenshots (editor, "Quorrenfeld"));

    EXPECT_EQ (log.lines, juce::StringArray (failedLine (file (2))));
    expectUnchanged (earlier);
    EXPECT_EQ (folderContents().size(), 3) << folderContents().joinIntoString (", ");
}

//==============================================================================
struct Obstruction
{
    const char* what;
    int scale;
    std::function<bool (const juce::File&)> make;
};

void PrintTo (const Obstruction& c, std::ostream* os) { *os << c.what; }

class ScreenshotObstruction : public Screenshots, public ::testing::WithParamInterface<Obstruction> {};

TEST_P (ScreenshotObstruction, ATargetThatCannotBeReplacedLeavesAllThreeAsTheyWere)
{
    const auto& c = GetParam();
    const auto earlier = saveEarlierScreenshots();
    const auto obstructed = file (c.scale);
    ASSERT_TRUE (c.make (obstructed)) << c.what;
    const auto obstructedBytes = bytesOf (obstructed);
    const auto wasFolder = obstructed.isDirectory();

    Picture editor (juce::Colours::green);
    EXPECT_FALSE (saveScreenshots (editor, "Quorrenfeld"));

    EXPECT_EQ (log.lines, juce::StringArray (failedLine (obstructed)));
    EXPECT_EQ (obstructed.isDirectory(), wasFolder);

    // A folder has no bytes to compare (and JUCE compares empty blocks
    // through memcmp with null pointers, which the sanitizer reports).
    if (! wasFolder)
    {
        EXPECT_EQ (bytesOf (obstructed), obstructedBytes);
    }

    for (auto scale : { 2, 4, 8 })
        if (scale != c.scale)
            expectUnchanged (earlier, { scale });

    EXPECT_EQ (folderContents().size(), 3) << folderContents().joinIntoString (", ");
}

INSTANTIATE_TEST_SUITE_P (Targets, ScreenshotObstruction, ::testing::Values (
    Obstruction { "read-only _4", 4, [] (const juce::File& f)
    {
        struct stat status;
        return f.setReadOnly (true) && stat (f.getFullPathName().toRawUTF8(), &status) == 0
                 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    } },
    Obstruction { "folder in place of _4", 4, [] (const juce::File& f) { return f.deleteFile() && f.getChildFile ("in the way").create().wasOk(); } },
    Obstruction { "folder in place of _8", 8, [] (const juce::File& f) { return f.deleteFile() && f.getChildFile ("in the way").create().wasOk(); } }));

//==============================================================================
struct MoveFailure
{
    const char* what;
    bool earlierFiles;
    int failingMove; // counted from 1; with earlier files each target is moved aside, then replaced
    int failedScale;
};

void PrintTo (const MoveFailure& c, std::ostream* os) { *os << c.what; }

class ScreenshotMoveFailure : public Screenshots, public ::testing::WithParamInterface<MoveFailure> {};

TEST_P (ScreenshotMoveFailure, PutsBackTheFilesAlreadyReplacedAndReportsFailure)
{
    const auto& c = GetParam();
    std::optional<std::array<juce::MemoryBlock, 3>> earlier;

    if (c.earlierFiles)
        earlier = saveEarlierScreenshots();

    int moves = 0;
    const auto failingMove = [&] (const juce::File& from, const juce::File& to)
    {
        return ++moves != c.failingMove && from.moveFileTo (to);
    };

    Picture editor (juce::Colours::green);
    EXPECT_FALSE (saveScreenshots (editor, "Quorrenfeld", failingMove));

    EXPECT_EQ (log.lines, juce::StringArray (failedLine (file (c.failedScale))));
    ASSERT_GE (moves, c.failingMove);

    if (earlier.has_value())
    {
        expectUnchanged (*earlier);
        EXPECT_EQ (folderContents(), juce::StringArray ("Quorrenfeld_2.png", "Quorrenfeld_4.png", "Quorrenfeld_8.png"));
    }
    else
    {
        EXPECT_TRUE (folderContents().isEmpty()) << folderContents().joinIntoString (", ");
    }
}

INSTANTIATE_TEST_SUITE_P (Moves, ScreenshotMoveFailure, ::testing::Values (
    MoveFailure { "first move, _2 aside",              true,  1, 2 },
    MoveFailure { "_4 aside, after _2 was replaced",   true,  3, 4 },
    MoveFailure { "new _4 in, after _4 went aside",    true,  4, 4 },
    MoveFailure { "last move, new _8 in",              true,  6, 8 },
    MoveFailure { "first new file",                    false, 1, 2 },
    MoveFailure { "last new file, after _2 and _4",    false, 3, 8 }));

//==============================================================================
struct KeyCase
{
    const char* what;
    juce::KeyPress key;
    bool consumed;
};

// GoogleTest finds this through the type of its argument, so it has to stay in the namespace of
// KeyCase. Without it a failing case would be shown as raw bytes.
void PrintTo (const KeyCase& c, std::ostream* os) { *os << c.what; }

// Screenshots already derives from Test, so the parameter comes from the interface alone;
// TestWithParam would bring in a second Test base.
class ScreenshotKey : public Screenshots, public ::testing::WithParamInterface<KeyCase> {};

TEST_P (ScreenshotKey, OnlyAltSIsConsumedAndSaves)
{
    const auto& c = GetParam();
    Picture editor (juce::Colours::blue);

    EXPECT_EQ (handleScreenshotKey (c.key, editor, "Quorrenfeld"), c.consumed) << c.what;

    if (c.consumed)
    {
        EXPECT_EQ (log.lines, savedLines());
    }
    else
    {
        EXPECT_TRUE (log.lines.isEmpty());
        // A key that is not consumed must have no side effects, not even an empty folder.
        EXPECT_FALSE (folder().exists());
    }
}

// Either letter case counts and the typed character makes no difference, but Alt must be the sole
// modifier: adding Shift or Ctrl turns the key press down.
INSTANTIATE_TEST_SUITE_P (Keys, ScreenshotKey, ::testing::Values (
    KeyCase { "Alt+s",                juce::KeyPress ('s', juce::ModifierKeys::altModifier, 0), true },
    KeyCase { "Alt+S",                juce::KeyPress ('S', juce::ModifierKeys::altModifier, 0), true },
    KeyCase { "Alt+s typing s",       juce::KeyPress ('s', juce::ModifierKeys::altModifier, 's'), true },
    KeyCase { "s",                    juce::KeyPress ('s'), false },
    KeyCase { "Alt+Shift+S",          juce::KeyPress ('S', juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, 0), false },
    KeyCase { "Ctrl+Alt+S",           juce::KeyPress ('s', juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier, 0), false },
    KeyCase { "Alt+D",                juce::KeyPress ('d', juce::ModifierKeys::altModifier, 0), false }));
