// The bank's index on a generated bank of 10,000 presets in 300 folders (with HOME redirected to a
// temporary folder, deleted at exit): the first full index as the scan thread builds it, pass after
// pass within the read budget of 2000 files; a pass over the unchanged bank; the fingerprint walk
// alone, which each pass makes on the scan thread; and one search keystroke.
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bench --benchmark_filter=Bank

#include "presetbank/BankPaths.h"
#include "presetbank/BankScan.h"
#include "presetbank/BankSearch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
constexpr int groupCount = 30;  // folders in the root
constexpr int setCount = 270;   // folders inside those: 300 folders in all
constexpr int presetCount = 10000;

// The bytes of a preset as the plug-in writes it: 50 parameters, a note and tags, in the envelope.
std::string presetBytes (int number)
{
    static const char* const words[] { "Warm", "Bright", "Café", "Straße", "Tape", "Glue", "Air", "Punch" };
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Q19_Zarith fmt=\"1\">\n");

    for (int p = 0; p < 50; ++p)
        xml << "  <PARAM id=\"param" << p << "\" value=\"" << (number % 97) * 0.25 + p << "\"/>\n";

    xml << "  <EXTRA id=\"qv_q19_presetnote\" value=\"A " << words[number % 8] << " setting for "
        << words[(number / 8) % 8] << " material.\"/>\n"
        << "  <EXTRA id=\"qv_q19_presettags\" value=\"" << words[number % 8] << ", " << words[(number + 3) % 8] << "\"/>\n"
        << "  <EXTRA id=\"VERSION\" value=\"7\"/>\n</Q19_Zarith>\n";

    const std::string text (xml.toRawUTF8());
    const auto length = static_cast<juce::uint32> (text.size());
    std::string bytes ("VC2!", 4);
    bytes.append (reinterpret_cast<const char*> (&length), 4);
    return bytes + text + '\0';
}

// A temporary home holding the generated bank, made on first use and deleted at exit.
class GeneratedBank
{
public:
    GeneratedBank()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "q19-bench-home-XXXXXX").string();

        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();

        home = pattern;
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);

        root = q19p::computeBankRoot();

        for (int i = 0; i < presetCount; ++i)
        {
            const auto set = i % setCount;
            const auto folder = root.getChildFile ("Group " + juce::String (set % groupCount))
                                    .getChildFile ("Set " + juce::String (set));
            folder.createDirectory();
            std::ofstream (folder.getChildFile ("Preset " + juce::String (i) + ".Q19Preset").getFullPathName().toStdString(),
                           std::ios::binary) << presetBytes (i);
        }
    }

    ~GeneratedBank()
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

    juce::File root;

private:
    std::string home;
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
