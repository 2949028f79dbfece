// The bank's index on a generated bank of 10,000 presets in 300 folders (with HOME redirected to a
// temporary folder, deleted at exit): the first full index as the scan thread builds it, pass after
// pass within the read budget of 2000 files; a pass over the unchanged bank; the fingerprint walk
// alone, which each pass makes on the scan thread; and one search keystroke.
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bench --benchmark_filter=Bank

#include "presetbank/BankPaths.h"
#include "presetbank/BankScan.h"
#include "presetbank/BankSearch.h"
#include "presetbank/PresetFile.h"

#include "ScratchHome.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int groupCount = 30;  // folders in the root
constexpr int setCount = 270;   // folders inside those: 300 folders in all
constexpr int presetCount = 10000;

// A preset as the plug-in writes it: 50 parameters, a note and tags, in the binary envelope.
juce::MemoryBlock presetBytes (int number)
{
    static const char* const words[] { "Warm", "Bright", "Café", "Straße", "Tape", "Glue", "Air", "Punch" };
    juce::XmlElement document ("Q19_Zarith");
    document.setAttribute ("fmt", 1);
    const auto add = [&document] (const char* tag, const juce::String& id, const juce::String& value)
    {
        auto* child = document.createNewChildElement (tag);
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    };

    for (int p = 0; p < 50; ++p)
        add ("PARAM", "param" + juce::String (p), juce::String ((number % 97) * 0.25 + p));

    const auto word = [] (int index) { return juce::String::fromUTF8 (words[index % 8]); };
    add ("EXTRA", "qv_q19_presetnote", "A " + word (number) + " setting for " + word (number / 8) + " material.");
    add ("EXTRA", "qv_q19_presettags", word (number) + ", " + word (number + 3));
    add ("EXTRA", "VERSION", "7");
    return q19p::toBinaryEnvelope (document);
}

// A temporary home holding the generated bank, made on first use and deleted at exit.
struct GeneratedBank
{
    GeneratedBank()
    {
        for (int i = 0; i < presetCount; ++i)
        {
            const auto set = i % setCount;
            const auto folder = root.getChildFile ("Group " + juce::String (set % groupCount))
                                    .getChildFile ("Set " + juce::String (set));
            folder.createDirectory();
            const auto bytes = presetBytes (i);
            folder.getChildFile ("Preset " + juce::String (i) + ".Q19Preset").replaceWithData (bytes.getData(), bytes.getSize());
        }
    }

    const bench::ScratchHome home { "q19-bench-home" }; // first: the bank root is read from it
    const juce::File root = q19p::computeBankRoot();
};

const GeneratedBank& bank()
{
    static const GeneratedBank generated;
    return generated;
}

// Passes from nothing until no file is left unread, as the scan thread's passes would run.
std::shared_ptr<BankIndex> fullIndex (int& passes)
{
    std::shared_ptr<BankIndex> index;
    passes = 0;

    do
    {
        auto next = std::make_shared<BankIndex>();
        q19p::scanBank (bank().root, nullptr, *next, index.get());
        index = std::move (next);
        ++passes;
    } while (index->deferredCount > 0);

    return index;
}

const BankIndex& completeIndex()
{
    static int passes = 0;
    static const auto index = fullIndex (passes);
    return *index;
}

void bankFirstFullIndex (benchmark::State& state)
{
    int passes = 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (fullIndex (passes));

    state.counters["passes"] = passes;
    state.counters["presets"] = static_cast<double> (completeIndex().entries.size());
}

void bankUnchangedPass (benchmark::State& state)
{
    const auto& cache = completeIndex();

    for (auto _ : state)
    {
        BankIndex index;
        q19p::scanBank (bank().root, nullptr, index, &cache);
        benchmark::DoNotOptimize (index.fingerprint);
    }
}

void bankFingerprintWalk (benchmark::State& state)
{
    bank();

    for (auto _ : state)
        benchmark::DoNotOptimize (q19p::bankFingerprint (bank().root));
}

void bankSearchKeystroke (benchmark::State& state)
{
    static const char* const queries[] { "a", "warm #cafe", "strasse set 12", "#" };
    const auto query = juce::String::fromUTF8 (queries[state.range (0)]);
    const auto& index = completeIndex();
    const q19p::BankExclusions exclusions;
    int matches = 0;

    for (auto _ : state)
    {
        const auto result = q19p::searchBank (&index, q19p::searchWords (query), exclusions, nullptr);
        matches = result.matchCount;
        benchmark::DoNotOptimize (result);
    }

    state.SetLabel (query.toStdString());
    state.counters["matches"] = matches;
}
} // namespace

BENCHMARK (bankFirstFullIndex)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (bankUnchangedPass)->Unit (benchmark::kMillisecond);
BENCHMARK (bankFingerprintWalk)->Unit (benchmark::kMillisecond);
BENCHMARK (bankSearchKeystroke)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
