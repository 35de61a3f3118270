// What a VST3 host reads from the plug-in factory before it creates anything.
// Hosts store the class IDs in their projects: they must never change.

#include <gtest/gtest.h>

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <juce_core/juce_core.h>

#include <dlfcn.h>

namespace
{
    /** The factory of a VST3 binary, opened as a host opens it. */
    class Vst3Module
    {
    public:
        // A failed step leaves its member at null or false instead of reporting it, so the tests
        // check handle, entered and factory themselves. RTLD_NOW makes unresolved functions fail
        // here rather than at a later call, and RTLD_LOCAL keeps the module's symbols from being
        // used by libraries loaded afterwards.
        explicit Vst3Module (const char* path)
        {
            handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);

            if (handle == nullptr)
                return;

            using EntryFn = bool (*) (void*);
            using FactoryFn = Steinberg::IPluginFactory* (*)();

            // ModuleEntry has to run before the factory is asked for. It receives the library
            // handle, and its result is kept because it decides whether ModuleExit is due.
            entered = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry")) != nullptr
                      && reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry")) (handle);

            if (auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory")))
                factory = getFactory();
        }

        // Undoes the constructor in reverse: the factory's code lives in the library, so it is
        // released before ModuleExit, and the library is closed last. After a failed dlopen
        // nothing is left to do.
        ~Vst3Module()
        {
            if (factory != nullptr)
                factory->release();

            using ExitFn = bool (*)();

            if (entered)
                if (auto exit = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit")))
                    exit();

            if (handle != nullptr)
                dlclose (handle);
        }

        void* handle = nullptr;
        bool entered = false;
        Steinberg::IPluginFactory* factory = nullptr;
    };

    std::string classIdString (const Steinberg::TUID cid)
    {
        // An ID of 16 bytes prints as 32 hex digits, plus the terminating zero.
        char text[33] {};
        Steinberg::FUID::fromTUID (cid).toString (text);
        return text;
    }

    /** Class ID words as JUCE's VST3 client builds them: a fixed prefix and
        word, then the manufacturer and plug-in codes as big-endian
        four-character codes. */
    std::string expectedClassId (juce::uint32 second, const char* manufacturer, const char* plugin)
    {
        auto fourCC = [] (const char* code)
        {
            // Each character gives two hex digits in reading order: "Hpn3" becomes 48706E33 and
            // "QRVp" becomes 51525670. The padding keeps every word at eight digits, so the four
            // words always make 32.
            return juce::String::toHexString ((int) juce::ByteOrder::bigEndianInt (code)).paddedLeft ('0', 8);
        };

        // Upper case matches the digits FUID::toString writes, as the two strings are compared
        // literally.
        return (juce::String ("ABCDEF01") + juce::String::toHexString ((int) second).paddedLeft ('0', 8)
                + fourCC (manufacturer) + fourCC (plugin)).toUpperCase().toStdString();
    }
}

namespace
{
    // What one binary should report. The plug-in code isn't compared directly but goes into both
    // expected class IDs.
    struct FactoryCase
    {
        const char* binary;
        const char* name;
        const char* version;
        const char* pluginCode;
        const char* subCategories;
    };

    class Vst3Factory : public testing::TestWithParam<FactoryCase> {};
}

TEST_P (Vst3Factory, DescribesTheVendorAndTwoClasses)
{
    const auto& expectedPlugin = GetParam();
    const Vst3Module module (expectedPlugin.binary);
    // These three checks follow the constructor's steps, so a failure shows whether loading, entry
    // or the factory went wrong.
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_TRUE (module.entered);
    ASSERT_NE (module.factory, nullptr);

    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "QRV Plugins");
    // An exact comparison, so any additional flag fails as well; the next line pins the constant's
    // numeric value, 1 << 4.
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);
    EXPECT_EQ (info.flags, 16);
    EXPECT_GT (std::strlen (info.url), 0u);
    EXPECT_GT (std::strlen (info.email), 0u);

    // JUCE 7.0.5's client registers no compatibility class.
    ASSERT_EQ (module.factory->countClasses(), 2);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // The version, vendor and subcategories are only in the extended class info, which needs this
    // second interface. A successful query adds a reference, given back at the end of the test.
    ASSERT_EQ (module.factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2),
               Steinberg::kResultOk);
    ASSERT_NE (factory2, nullptr);

    // The order matters, since entry i is compared with the factory's class i: the audio processor
    // first, then its controller. Their IDs differ only in the second word.
    struct { const char* category; std::string classId; } expected[] {
        { "Audio Module Class",         expectedClassId (0x9182FAEB, "QRVp", expectedPlugin.pluginCode) },
        { "Component Controller Class", expectedClassId (0x1234ABCD, "QRVp", expectedPlugin.pluginCode) },
    };

    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 classInfo {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);

        SCOPED_TRACE (expected[i].category);
        EXPECT_STREQ (classInfo.category, expected[i].category);
        EXPECT_EQ (classIdString (classInfo.cid), expected[i].classId);
        EXPECT_STREQ (classInfo.name, expectedPlugin.name);
        EXPECT_STREQ (classInfo.vendor, "QRV Plugins");
        EXPECT_STREQ (classInfo.version, expectedPlugin.version);
        // Compares against the SDK headers this test is compiled with, so test and plug-in must
        // use the same SDK version.
        EXPECT_STREQ (classInfo.sdkVersion, kVstVersionString);
        EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ (classInfo.classFlags, 0u);
        EXPECT_STREQ (classInfo.subCategories, expectedPlugin.subCategories);
    }

    factory2->release();
}

// The product name serves as the test's suffix, so it has to stay unique among these cases.
INSTANTIATE_TEST_SUITE_P (Plugins, Vst3Factory, testing::Values (
    FactoryCase { TESSARINE_VST3_BINARY, "Tessarine", "1.2.2", "Hpn3", "Fx|Dynamics|Ambisonics|Spatial" },
    FactoryCase { QUORRENFELD_VST3_BINARY, "Quorrenfeld", "1.4.2", "Cvg3", "Fx|EQ|Ambisonics|Spatial" }),
    [] (const testing::TestParamInfo<FactoryCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (TessarineVst3Factory, ClassIdsAreTheOnesSavedProjectsHold)
{
    const Vst3Module module (TESSARINE_VST3_BINARY);
    ASSERT_NE (module.factory, nullptr);

    // Written out in full rather than built with expectedClassId, so that changing a code in both
    // the plug-in and the table above still fails here. A mismatch means existing projects would
    // no longer find the plug-in.
    const char* saved[] { "ABCDEF019182FAEB5152567048706E33", "ABCDEF011234ABCD5152567048706E33" };

    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo classInfo {};
        ASSERT_EQ (module.factory->getClassInfo (i, &classInfo), Steinberg::kResultOk);
        EXPECT_EQ (classIdString (classInfo.cid), saved[i]);
    }
}

TEST (TessarineVst3Factory, CreatesNothingForAnUnknownClass)
{
    const Vst3Module module (TESSARINE_VST3_BINARY);
    ASSERT_NE (module.factory, nullptr);

    const Steinberg::TUID unknown = INLINE_UID (0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    void* object = nullptr;
    // The result code and the pointer are both checked: a host may look at either, so a refusal
    // must also leave the object null.
    EXPECT_NE (module.factory->createInstance (unknown, Steinberg::FUnknown::iid, &object), Steinberg::kResultOk);
    EXPECT_EQ (object, nullptr);
}
