#include "EditorWindow.h"

// After JUCE's headers: Xlib's macros (None, Bool, Status ...) would clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

/** The top-level window: the editor fills it, and it follows the editor's size
    as a host's plug-in window does (a hosted editor takes its size from the
    plug-in only after it has been shown). */
struct EditorWindow::Window : juce::Component, private juce::ComponentListener
{
    explicit Window (juce::Component& contentToShow) : content (contentToShow)
    {
        setOpaque (true);
        addAndMakeVisible (content);
        content.addComponentListener (this);
        setSize (content.getWidth(), content.getHeight());
    }

    ~Window() override
    {
        if (contentListened)
            content.removeComponentListener (this);
    }

    /** Before the content goes, which the window outlives. */
    void release()
    {
        content.removeComponentListener (this);
        contentListened = false;
        removeChildComponent (&content);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (content.getWidth(), content.getHeight());
    }

    juce::Component& content;
    bool contentListened = true;
};

EditorWindow::EditorWindow (juce::AudioProcessor& processor, juce::Point<int> topLeft)
    : editorComponent (processor.createEditorIfNeeded())
{
    if (editorComponent == nullptr)
        return;

    window = std::make_unique<Window> (*editorComponent);
    window->setTopLeftPosition (topLeft);
    window->addToDesktop (0);
    window->setVisible (true);
    window->toFront (false);
}

EditorWindow::~EditorWindow()
{
    close();
}

void EditorWindow::close()
{
    // The editor goes first, while its window still exists, as in a host.
    if (window != nullptr && editorComponent != nullptr)
        window->release();

    editorComponent.reset();
    window.reset();
}

juce::Rectangle<int> EditorWindow::screenArea() const
{
    if (editorComponent == nullptr)
        return {};

    const auto logical = editorComponent->getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (logical);
    const auto scale = display != nullptr ? display->scale : 1.0;
    return (logical.toDouble() * scale).toNearestInt();
}

juce::Image EditorWindow::grab (juce::Rectangle<int> editorArea) const
{
    if (editorComponent == nullptr)
        return {};

    const auto whole = screenArea();

    if (editorArea.isEmpty())
        return grabScreen (whole);

    const auto scale = (double) whole.getWidth() / juce::jmax (1, editorComponent->getWidth());
    const auto area = (editorArea.toDouble() * scale).toNearestInt() + whole.getPosition();
    return grabScreen (area);
}

void EditorWindow::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool EditorWindow::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        pump (20);
    }

    return true;
}

juce::Image EditorWindow::grabScreen (juce::Rectangle<int> area)
{
    // A connection of its own: JUCE's is private to the windowing code, and the
    // hosted plug-in draws through yet another one. XSync makes the server
    // finish what it was sent before it is read.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::Image image;
    const auto screen = DefaultScreen (display);
    const auto root = RootWindow (display, screen);
    area = area.getIntersection ({ DisplayWidth (display, screen), DisplayHeight (display, screen) });

    XSync (display, 0);
    auto* ximage = area.isEmpty() ? nullptr
                                  : XGetImage (display, root, area.getX(), area.getY(),
                                               (unsigned int) area.getWidth(), (unsigned int) area.getHeight(),
                                               AllPlanes, ZPixmap);

    if (ximage != nullptr)
    {
        const auto* visual = DefaultVisual (display, screen);

        // The shift that brings a channel's mask down to its lowest bit, and the
        // channel's width, so that 8-bit channels come out unchanged.
        const auto channel = [] (unsigned long mask, unsigned long pixel) -> juce::uint8
        {
            if (mask == 0)
                return 0;

            int shift = 0, bits = 0;
            while (((mask >> shift) & 1) == 0) ++shift;
            while (((mask >> (shift + bits)) & 1) != 0) ++bits;

            const auto value = (pixel & mask) >> shift;
            const auto maximum = (1ul << bits) - 1;
            return (juce::uint8) ((value * 255 + maximum / 2) / maximum);
        };

        if (visual->c_class == TrueColor || visual->c_class == DirectColor)
        {
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto pixel = XGetPixel (ximage, x, y);
                    pixels.setPixelColour (x, y, juce::Colour (channel (visual->red_mask, pixel),
                                                               channel (visual->green_mask, pixel),
                                                               channel (visual->blue_mask, pixel)));
                }
        }

        XDestroyImage (ximage);
    }

    XCloseDisplay (display);
    return image;
}
