/*
 * Checks the fonts and the logo compiled into the binary, first by their raw bytes and then
 * through JUCE's own readers. The byte checks pin down facts such as weight, units per em and PNG
 * format; the JUCE checks show that the same bytes load as usable typefaces and as an image. Each
 * size is asserted before the headers are read.
 */
#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
    /** Reads the few sfnt fields the look depends on, straight from the bytes
        (big-endian, offsets from the OpenType tables' layout). */
    struct SfntFacts
    {
        // The table directory starts at byte 12 with 16 bytes a record: the tag comes first and
        // the table's offset 8 bytes in. The second record is therefore at 28, and its offset at
        // 36.
        explicit SfntFacts (const void* data, int size)
            : bytes (static_cast<const juce::uint8*> (data)), length (size)
        {
            version = u32 (0);
            const auto numTables = u16 (4);

            for (int i = 0; i < numTables; ++i)
            {
                const auto record = 12 + 16 * i;
                // The tag has no terminating zero, hence the explicit length of 4. Lookups need
                // exactly four characters, as in "head" and "OS/2".
                tables[std::string (reinterpret_cast<const char*> (bytes + record), 4)] = (int) u32 (record + 8);
            }
        }

        juce::uint32 version = 0;
        // Maps a table's tag to its offset from the start of the font. The accessors use at(), so
        // a font lacking the table throws and fails the test.
        std::map<std::string, int> tables;

        int unitsPerEm() const     { return u16 (tables.at ("head") + 18); }
        int weightClass() const    { return u16 (tables.at ("OS/2") + 4); }
        int fsSelection() const    { return u16 (tables.at ("OS/2") + 62); }
        int macStyle() const       { return u16 (tables.at ("head") + 44); }

    private:
        juce::uint32 u32 (int offset) const
        {
            EXPECT_LE (offset + 4, length);
            // Each byte is widened to unsigned before the shift, so a high byte of 0x80 or more
            // does not reach the sign bit of an int.
            return ((juce::uint32) bytes[offset] << 24) | ((juce::uint32) bytes[offset + 1] << 16)
                 | ((juce::uint32) bytes[offset + 2] << 8) | (juce::uint32) bytes[offset + 3];
        }

        int u16 (int offset) const
        {
            EXPECT_LE (offset + 2, length);
            // The bytes 0x03 0xe8 give 3 * 256 + 232 = 1000.
            return (bytes[offset] << 8) | bytes[offset + 1];
        }

        // Not owned: the pointer must outlive this object, which holds for the static BinaryData
        // arrays used here.
        const juce::uint8* bytes;
        int length;
    };

    constexpr int boldBit = 1 << 5;    // OS/2 fsSelection
    constexpr int regularBit = 1 << 6; // OS/2 fsSelection
}

TEST (EmbeddedFonts, RegularIsATrueTypeFontOfWeight400On1000UnitsPerEm)
{
    ASSERT_GT (BinaryData::regularFont_ttfSize, 12);
    const SfntFacts font (BinaryData::regularFont_ttf, BinaryData::regularFont_ttfSize);

    // This version number marks TrueType outlines; an OpenType font with CFF outlines starts with
    // the tag OTTO instead.
    EXPECT_EQ (font.version, 0x00010000u);
    EXPECT_EQ (font.unitsPerEm(), 1000);
    EXPECT_EQ (font.weightClass(), 400);
    EXPECT_EQ (font.fsSelection() & boldBit, 0);
    EXPECT_NE (font.fsSelection() & regularBit, 0);
}

TEST (EmbeddedFonts, BoldIsATrueTypeFontOfWeight700WithTheBoldBit)
{
    ASSERT_GT (BinaryData::boldFont_ttfSize, 12);
    const SfntFacts font (BinaryData::boldFont_ttf, BinaryData::boldFont_ttfSize);

    EXPECT_EQ (font.version, 0x00010000u);
    EXPECT_EQ (font.unitsPerEm(), 1000);
    EXPECT_EQ (font.weightClass(), 700);
    EXPECT_NE (font.fsSelection() & boldBit, 0);
    // The bold style is recorded in two tables, so the lowest bit of macStyle is checked along
    // with fsSelection.
    EXPECT_NE (font.macStyle() & 1, 0);
}

TEST (EmbeddedFonts, BecomeTypefacesStraightFromMemory)
{
    for (auto [data, size, style] : { std::tuple { BinaryData::regularFont_ttf, BinaryData::regularFont_ttfSize, "Regular" },
                                      std::tuple { BinaryData::boldFont_ttf, BinaryData::boldFont_ttfSize, "Bold" } })
    {
        const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Play");
        EXPECT_EQ (typeface->getStyle(), style);

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions ("3", glyphs, offsets);
        // Guards glyphs[0] below. The outline then shows that the glyph data itself was read, and
        // not just the names.
        ASSERT_EQ (glyphs.size(), 1);

        juce::Path outline;
        typeface->getOutlineForGlyph (glyphs[0], outline);
        EXPECT_FALSE (outline.isEmpty()) << style;
    }
}

TEST (EmbeddedLogo, IsA40By40RgbaPngNotInterlaced)
{
    // The signature (8 bytes) and the whole IHDR chunk (4 length, 4 type, 13 data, 4 checksum)
    // make 33 bytes, which covers every offset read below.
    ASSERT_GE (BinaryData::QRVPluginslogo40x40_pngSize, 33);
    const auto* png = reinterpret_cast<const juce::uint8*> (BinaryData::QRVPluginslogo40x40_png);

    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    EXPECT_EQ (memcmp (png, signature, sizeof (signature)), 0);
    EXPECT_EQ (memcmp (png + 12, "IHDR", 4), 0);

    const auto u32 = [png] (int at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    EXPECT_EQ (u32 (16), 40); // width
    EXPECT_EQ (u32 (20), 40); // height
    EXPECT_EQ (png[24], 8);   // bits per channel
    EXPECT_EQ (png[25], 6);   // colour type: RGBA
    EXPECT_EQ (png[28], 0);   // not interlaced

    // The false makes the stream read the static data in place and not from a copy.
    juce::MemoryInputStream stream (BinaryData::QRVPluginslogo40x40_png, (size_t) BinaryData::QRVPluginslogo40x40_pngSize, false);
    const auto image = juce::ImageFileFormat::loadFrom (stream);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 40);
    EXPECT_EQ (image.getHeight(), 40);
    EXPECT_TRUE (image.hasAlphaChannel());
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "transparent corners";
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 255) << "an opaque middle";
}
