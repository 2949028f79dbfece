// Renders the plug-in window for the README: the window at 100 % and 200 %, the About window and
// the signal-path picture over it. Runs with HOME in a temporary folder, so the user's bank and
// settings are never touched.
// Usage: q19_window_snapshot <output folder>

#include "editor/PictureStore.h"
#include "editor/PluginEditor.h"
#include "gui-shared/WindowFit.h"

#include <cstdlib>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

// The window as it paints once its pictures for this size are made.
juce::Image snapshot (PluginEditor& editor)
{
    PictureStore::getInstance()->finishPending();
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs ("usage: q19_window_snapshot <output folder>\n", stderr);
        return 2;
    }

    const auto home = juce::File::createTempFile ("q19-snapshot-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DOCUMENTS_DIR", home.getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);

    auto ok = true;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        folder.createDirectory();
        WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 2560, 1440 });

        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        PluginProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        {
            PluginEditor editor (processor);
            editor.timerCallback (0);

            editor.setWidthKeepingAspect (580);
            ok &= writePng (snapshot (editor), folder.getChildFile ("window.png"));
            editor.setWidthKeepingAspect (1160);
            ok &= writePng (snapshot (editor), folder.getChildFile ("window-200.png"));

            editor.setWidthKeepingAspect (580);
            editor.toggleSignalPath();
            ok &= writePng (snapshot (editor), folder.getChildFile ("signal-path.png"));
            editor.toggleSignalPath();

            editor.showAbout();
            editor.timerCallback (0);
            ok &= writePng (snapshot (editor), folder.getChildFile ("about.png"));
        }
        processor.releaseResources();
        juce::DeletedAtShutdown::deleteAll();
    }

    home.deleteRecursively();
    return ok ? 0 : 1;
}
