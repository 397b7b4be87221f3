// The cube builder's steps on configurations built through the XML interfaces;
// the whole program on configuration files is in demo_cube_program_test.cpp.
#include "cube/demo_cube_main_code.h"

#include "demo_cube_expect.h"
#include "runtime/file_stream.h"
#include "ruzAzuruz/ruzAzuruz.h"
#include "support/run_program.h"
#include "support/test_support.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <set>

namespace {

using ruz::IXmlDocument;
using ruz::IXmlNode;
using ruz::Ref;
using vela::EVelaPluginDemoCube;
using vela::TCubeTable;
using vela::TCubeTableState;
using vela::TVelaPluginDemoCube;
using namespace vela::test;

// The expected wording is spelled out here, so a changed message in the builder fails these tests.
// The single %s takes the mode after trimming, as the cases below show.
const char* const kModeMessage = "Unknown dataMode \"%s\", must be in [\"loadDemo\", \"loadData\"]";

std::string ModeMessage(const std::string& mode) {
    return rt::Format(kModeMessage, {mode});
}

// Builds "<cubeConfig><runParam>...</runParam></cubeConfig>"; `fill` adds what
// the test needs below runParam.
Ref<IXmlDocument> Config(const std::function<void(IXmlNode& runParam)>& fill) {
    Ref<IXmlDocument> doc = ruz::NewXmlDocument();
    Ref<IXmlNode> runParam = doc->AddElement("cubeConfig")->AddElement("runParam");
    fill(*runParam);
    return doc;
}

// Both values go in as plain text nodes exactly as given, so blanks around them reach the builder
// and its trimming can be tested.
Ref<IXmlDocument> Config(const std::string& mode, const std::string& dataFile) {
    return Config([&](IXmlNode& runParam) {
        runParam.AddElement("dataMode")->AddTextNode(mode);
        runParam.AddElement("dataFile")->AddTextNode(dataFile);
    });
}

// Catches the builder's lines through the console log's log-file copy, and a
// folder for the data files.
class DemoCube : public ::testing::Test {
protected:
    // log_ is created inside dir_, so dir_ must already exist. The global pointer is set in the
    // body, once the stream it points to has been built.
    DemoCube() : log_(rt::TFileStream::Create(dir_.File("run.log"))) {
        vela::LogFileStream = &log_;
    }
    // Members are destroyed after this body has run, so clearing the global pointer here keeps it
    // from pointing at a destroyed stream.
    ~DemoCube() override { vela::LogFileStream = nullptr; }

    // Time stamps differ from run to run, so they are masked to let tests compare the whole text
    // exactly.
    std::string Lines() { return MaskTimeStamps(ReadFileBytes(log_.Path())); }
    // Lines logged from now on only.
    void ForgetLines() {
        // The pointer is cleared while the stream is closed and replaced, and set again only when
        // the new file is open.
        vela::LogFileStream = nullptr;
        // Closed first: the new file is created over the old one, which no
        // other handle may be writing (Windows refuses that).
        log_.Close();
        log_ = rt::TFileStream::Create(log_.Path());
        vela::LogFileStream = &log_;
    }
    // Data files in the folder; the log is not one.
    std::set<std::string> DataFiles() const {
        // A set compares equal whatever order the directory iterator delivers, and an empty set
        // states that no data file was written.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            if (entry.path().filename() != "run.log")
                names.insert(entry.path().filename().string());
        return names;
    }

    // The order of these members matters: log_ is built from dir_, and on destruction the stream
    // goes before the folder that holds its file.
    TempDir dir_;
    rt::TFileStream log_;
    TCubeTable table_;
};

// The normal order of calls: define the fields, fill the rows, save. The returned values are the 5
// fields, the 9 rows and the path written, and the log must hold the lines of all three steps in
// that order.
TEST_F(DemoCube, DemoRunWritesTheNineRowsAndLogsEachStep) {
    const std::string path = dir_.File("demo.xml");
    Ref<IXmlDocument> config = Config("loadDemo", path);

    EXPECT_EQ(TVelaPluginDemoCube::DefineStructure(table_), 5);
    EXPECT_EQ(TVelaPluginDemoCube::FillCube(table_, *config), 9);
    EXPECT_EQ(TVelaPluginDemoCube::SaveCube(table_, *config), path);

    EXPECT_EQ(ReadFileBytes(path), DemoPacket());
    EXPECT_EQ(Lines(), StructureLines() + ModeLine("loadDemo") + FillDoneLine(9) + SaveLine(path));
    EXPECT_EQ(table_.ChangeCount(), 0) << "the change log is merged before the save";
}

TEST_F(DemoCube, ModeIsReadAsTheLibraryGivesItAndComparedIgnoringCase) {
    struct Case {
        const char* name;
        std::function<void(IXmlNode&)> fill;
        const char* shown; ///< the mode as the log line shows it
        int rows;          ///< 9 demo rows, -1 random rows, 0 rejected
    };
    // The text is captured by value because the returned lambda is called later, when the
    // parameter of this helper is gone.
    auto mode = [](std::string text) {
        return [text](IXmlNode& runParam) { runParam.AddElement("dataMode")->AddTextNode(text); };
    };
    const Case cases[] = {
        {"exact demo", mode("loadDemo"), "loadDemo", 9},
        {"upper case", mode("LOADDEMO"), "LOADDEMO", 9},
        {"mixed case data", mode("LoadData"), "LoadData", -1},
        {"blanks around", mode(" \t loadDemo \r\n"), "loadDemo", 9},
        {"CDATA", [](IXmlNode& p) { p.AddElement("dataMode")->AddCDATASection(" loaddata "); },
         "loaddata", -1},
        {"first dataMode wins",
         [](IXmlNode& p) {
             // Two elements of the same name: the first decides, so the demo rows appear and not
             // the random ones.
             p.AddElement("dataMode")->AddTextNode("loadDemo");
             p.AddElement("dataMode")->AddTextNode("loadData");
         },
         "loadDemo", 9},
        {"text and comment",
         [](IXmlNode& p) {
             // The comment node splits the text in two, and the pieces are read joined by a blank.
             // "load" and "Demo" thus become "load Demo", which matches no mode.
             Ref<IXmlNode> m = p.AddElement("dataMode");
             m->AddTextNode("load");
             m->AddCommentNode("x");
             m->AddTextNode("Demo");
         },
         "load Demo", 0},
        {"one letter more", mode("loadDemos"), "loadDemos", 0},
        {"blank inside", mode("load Demo"), "load Demo", 0},
        {"empty text", mode(""), "", 0},
        {"empty element", [](IXmlNode& p) { p.AddElement("dataMode"); }, "", 0},
        {"no dataMode", [](IXmlNode& p) { p.AddElement("dataFile"); }, "", 0},
        {"dataMode as an attribute", [](IXmlNode& p) { p.WriteStringAttr("dataMode", "loadDemo"); },
         "", 0},
        {"letters outside ASCII", mode("LOADD\xC9MO"), "LOADD\xC9MO", 0},
    };
    // Case is ignored for ASCII letters only: the byte 0xC9 in place of the E in LOADDEMO leaves
    // the mode unknown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling appends rows, so each case gets its own table and the row counts start from
        // zero.
        TCubeTable table;
        TVelaPluginDemoCube::DefineStructure(table);
        // Drops the lines that DefineStructure logged, so the expected text below starts with the
        // mode line.
        ForgetLines();
        Ref<IXmlDocument> config = Config(c.fill);
        // A rejected mode is still logged before the exception is thrown, and no row has been
        // added by then.
        if (c.rows == 0) {
            EXPECT_THROW_MSG(TVelaPluginDemoCube::FillCube(table, *config), EVelaPluginDemoCube,
                             ModeMessage(c.shown));
            EXPECT_EQ(Lines(), ModeLine(c.shown));
            EXPECT_EQ(table.RecordCount(), 0);
            continue;
        }
        // The number of random rows is not known beforehand, so the returned count is checked
        // against the table and then used to build the expected log line.
        const std::int32_t rows = TVelaPluginDemoCube::FillCube(table, *config);
        EXPECT_EQ(rows, table.RecordCount());
        if (c.rows > 0)
            EXPECT_EQ(rows, c.rows);
        else
            EXPECT_TRUE(IsRandomCube(table.DataPacket()));
        EXPECT_EQ(Lines(), ModeLine(c.shown) + FillDoneLine(rows));
    }
}

// The root may have any name, but the mode counts only below runParam. FillCube adds an empty
// runParam when there is none, and this change stays in the document although the call then
// throws.
TEST_F(DemoCube, MissingRunParamIsAddedInMemoryAndTheModeIsEmpty) {
    Ref<IXmlDocument> config = ruz::NewXmlDocument();
    Ref<IXmlNode> root = config->AddElement("anyName");
    root->AddElement("dataMode")->AddTextNode("loadDemo"); // not below runParam
    TVelaPluginDemoCube::DefineStructure(table_);

    EXPECT_THROW_MSG(TVelaPluginDemoCube::FillCube(table_, *config), EVelaPluginDemoCube,
                     ModeMessage(""));
    EXPECT_EQ(root->ChildList()->ItemCount(), 2);
    // Index 1, because the new element is added after the existing dataMode child.
    Ref<IXmlNode> added = root->ChildList()->ItemAt(1);
    EXPECT_EQ(added->NameText(), "runParam");
    EXPECT_EQ(added->NodeKind(), ruz::kElementNode);
    EXPECT_EQ(added->ChildList()->ItemCount(), 0);
}

TEST_F(DemoCube, SaveFailuresComeBeforeOrAfterTheSaveLineAsTheyArise) {
    // The forward slash is deliberate input: the save line shows the path as configured, while the
    // system error shows it with native separators.
    const std::string missingFolder = dir_.File("no such folder") + "/cube.xml";
    struct Case {
        const char* name;
        std::function<void(IXmlNode&)> fill;
        std::string kind;
        std::string message;
        std::string lines;
    };
    const Case cases[] = {
        {"no dataFile", [](IXmlNode& p) { p.AddElement("dataMode")->AddTextNode("loadDemo"); },
         "Exception", "Error: Child node \"dataFile\" not found", ""},
        {"dataFile as an attribute", [](IXmlNode& p) { p.WriteStringAttr("dataFile", "x.xml"); },
         "Exception", "Error: Child node \"dataFile\" not found", ""},
        {"folder missing",
         [&](IXmlNode& p) { p.AddElement("dataFile")->AddTextNode(missingFolder); },
         "EFCreateError",
         "Cannot create file \"" + vela::test::NativeSeparators(missingFolder) + "\". " +
             vela::test::NoSuchFolderText(),
         SaveLine(missingFolder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCubeTable table;
        TVelaPluginDemoCube::DefineStructure(table);
        // FillDemoData is called directly because it does not check the mode, which two of these
        // configurations lack. The temporary document lives until the end of the full expression,
        // so the reference holds for the whole call.
        TVelaPluginDemoCube::FillDemoData(table, *Config(c.fill));
        ForgetLines();
        try {
            TVelaPluginDemoCube::SaveCube(table, *Config(c.fill));
            ADD_FAILURE() << "saved";
        } catch (const rt::Exception& error) {
            // The handler also catches derived classes, so the class name is compared to tell a
            // plain Exception from an EFCreateError.
            EXPECT_EQ(error.ClassName(), c.kind);
            EXPECT_EQ(error.Message(), c.message);
        }
        // A missing dataFile fails before anything is logged; a folder that does not exist is
        // noticed only on creating the file, after the save line. The table keeps its 9 rows
        // either way.
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(DataFiles(), std::set<std::string>{});
        EXPECT_EQ(table.RecordCount(), 9);
    }
}

// Unlike FillCube, SaveCube does not add a missing runParam but fails. The dataFile directly below
// the root is not accepted in its place.
TEST_F(DemoCube, SaveWithoutRunParamNamesIt) {
    Ref<IXmlDocument> config = ruz::NewXmlDocument();
    config->AddElement("cubeConfig")->AddElement("dataFile")->AddTextNode(dir_.File("x.xml"));
    TVelaPluginDemoCube::DefineStructure(table_);
    ForgetLines();
    EXPECT_THROW_MSG(TVelaPluginDemoCube::SaveCube(table_, *config), rt::Exception,
                     "Error: Child node \"runParam\" not found");
    EXPECT_EQ(Lines(), "");
    EXPECT_EQ(DataFiles(), std::set<std::string>{});
}

// Only the outer blanks are removed; the one inside "cube data.dat" belongs to the name. The
// returned path is the trimmed one.
TEST_F(DemoCube, DataFilePathIsTheTrimmedTextWhateverItsExtension) {
    const std::string path = dir_.File("cube data.dat");
    Ref<IXmlDocument> config = Config("loadDemo", " \t" + path + " \r\n");
    TVelaPluginDemoCube::DefineStructure(table_);
    TVelaPluginDemoCube::FillDemoData(table_, *config);
    EXPECT_EQ(TVelaPluginDemoCube::SaveCube(table_, *config), path);
    EXPECT_EQ(ReadFileBytes(path), DemoPacket());
}

TEST_F(DemoCube, ConfigurationWithoutAnyElementIsOwnFailure) {
    Ref<IXmlDocument> empty = ruz::NewXmlDocument();
    Ref<IXmlDocument> noElement = ruz::NewXmlDocument();
    // An instruction, a comment and a text are nodes but not elements, so this document counts as
    // having no root, just like the empty one.
    noElement->AddInstruction("xml", "");
    noElement->AddCommentNode("runParam");
    noElement->AddTextNode("loadDemo");
    TVelaPluginDemoCube::DefineStructure(table_);
    ForgetLines();
    // The raw pointers only borrow the documents; the two Ref variables above keep them alive
    // through the loop.
    for (IXmlDocument* config : {empty.get(), noElement.get()}) {
        EXPECT_THROW_MSG(TVelaPluginDemoCube::FillCube(table_, *config), EVelaPluginDemoCube,
                         "Configuration has no document element");
        EXPECT_THROW_MSG(TVelaPluginDemoCube::SaveCube(table_, *config), EVelaPluginDemoCube,
                         "Configuration has no document element");
    }
    EXPECT_EQ(Lines(), "");
    EXPECT_EQ(DataFiles(), std::set<std::string>{});
}

TEST_F(DemoCube, RandomCubesKeepTheirRangesAndVaryInSize) {
    std::set<std::size_t> sizes;
    // Fixed seeds make a failure repeatable, and the trace names the seed. Sizes may coincide, so
    // more than 10 different ones out of 30 runs are enough.
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        TVelaPluginDemoCube::SeedRandom(seed);
        TCubeTable table;
        TVelaPluginDemoCube::DefineStructure(table);
        // A document without any element will do here, since the random rows take nothing from the
        // configuration.
        TVelaPluginDemoCube::FillRandomData(table, *ruz::NewXmlDocument());
        EXPECT_TRUE(IsRandomCube(table.DataPacket()));
        sizes.insert(static_cast<std::size_t>(table.RecordCount()));
    }
    EXPECT_GT(sizes.size(), 10u);
}

// The lower bound is exclusive and the upper one inclusive: bounds 3 and 7 give lengths 4, 5, 6
// and 7, which is 7 - 3 = 4 different lengths, and bounds 0 and 1 give only length 1.
TEST(DemoCubeRandom, WordsTakeEveryLengthAndEveryLetterInTurn) {
    TVelaPluginDemoCube::SeedRandom(7);
    std::set<char> atVowel, atConsonant;
    const std::pair<int, int> bounds[] = {{3, 7}, {4, 10}, {0, 1}, {0, 2}};
    for (auto [shortest, longest] : bounds) {
        SCOPED_TRACE(std::to_string(shortest) + ".." + std::to_string(longest));
        std::set<std::size_t> lengths;
        // So many words per pair make it very unlikely that a length or a letter is missed by
        // chance, and the fixed seed keeps the outcome the same on each run.
        for (int i = 0; i < 2000; ++i) {
            const std::string word = TVelaPluginDemoCube::RandomWord(shortest, longest);
            ASSERT_TRUE(IsRandomWord(word, static_cast<std::size_t>(shortest + 1),
                                     static_cast<std::size_t>(longest)))
                << word;
            lengths.insert(word.size());
            // Positions count from 0: even ones hold vowels, odd ones consonants. The letter y is
            // in both groups. The two sets gather letters over all bounds.
            for (std::size_t p = 0; p < word.size(); ++p)
                (p % 2 == 0 ? atVowel : atConsonant).insert(word[p]);
        }
        EXPECT_EQ(lengths.size(), static_cast<std::size_t>(longest - shortest));
    }
    EXPECT_EQ(std::string(atVowel.begin(), atVowel.end()), "aeiouy");
    EXPECT_EQ(std::string(atConsonant.begin(), atConsonant.end()), "bcdfghjklmnpqrstvwxyz");
}

TEST(DemoCubeRandom, BoundsThatGiveNoLengthAreRefused) {
    // A valid pair has a lower bound of at least 0 and a larger upper bound. With INT_MIN and
    // INT_MAX the difference itself would not fit an int, so the refusal must not depend on
    // computing it.
    const std::pair<int, int> bounds[] = {{5, 5}, {7, 3}, {-1, 4}, {INT_MIN, INT_MAX}, {0, 0}};
    for (auto [shortest, longest] : bounds) {
        SCOPED_TRACE(std::to_string(shortest) + ".." + std::to_string(longest));
        EXPECT_THROW_MSG(TVelaPluginDemoCube::RandomWord(shortest, longest), EVelaPluginDemoCube,
                         "Word length bounds " + std::to_string(shortest) + " and " +
                             std::to_string(longest) + " give no word length");
    }
}

TEST(DemoCubeRandom, FixedSeedsRepeatAndClockSeedsDiffer) {
    // Twenty words are compared at once, because a single word could be equal by chance under two
    // different seeds.
    auto words = [] {
        std::string text;
        for (int i = 0; i < 20; ++i)
            text += TVelaPluginDemoCube::RandomWord(4, 10) + " ";
        return text;
    };
    TVelaPluginDemoCube::SeedRandom(99);
    const std::string first = words();
    TVelaPluginDemoCube::SeedRandom(99);
    EXPECT_EQ(words(), first);

    // Two seeds taken one right after the other, far within one second.
    TVelaPluginDemoCube::Randomize();
    const std::string early = words();
    TVelaPluginDemoCube::Randomize();
    EXPECT_NE(words(), early);
}

// AppendRecord returns the number of values stored. When one is refused, the started row is
// cancelled and the exception still reaches the caller.
TEST(DemoCubeAppend, FailedRowIsCancelledAndTheFailureGoesOn) {
    TCubeTable table;
    TVelaPluginDemoCube::DefineStructure(table);
    EXPECT_EQ(TVelaPluginDemoCube::AppendRecord(table, {1, 2, "a", 3, "b"}), 5);
    const std::string before = table.DataPacket();

    struct Case {
        const char* name;
        std::vector<rt::Variant> values;
        const char* message;
    };
    // The first case fails on its second value, when 7 is already stored. In the second, five
    // values including the null are accepted and the sixth, at index 5, has no field.
    const Case cases[] = {
        {"text into an integer field",
         {7, "seven", "a", 3, "b"},
         "Invalid value for field 'ParentCode'"},
        {"failure in the last field",
         {7, 1, "a", 3, rt::Variant::Null(), rt::Variant(1)},
         "Field index 5 out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_MSG(TVelaPluginDemoCube::AppendRecord(table, c.values), vela::EDatabaseError,
                         c.message);
        // The table must be back in browsing state with the packet unchanged byte for byte. Both
        // cases share one table, so the second also shows that it still works after a failure.
        EXPECT_EQ(table.State(), TCubeTableState::Browsing);
        EXPECT_EQ(table.RecordCount(), 1);
        EXPECT_EQ(table.DataPacket(), before);
    }

    // Without DefineStructure the append itself is refused, and the table must stay in its
    // defining state rather than be moved to browsing.
    TCubeTable notCreated;
    EXPECT_THROW_MSG(TVelaPluginDemoCube::AppendRecord(notCreated, {1}), vela::EDatabaseError,
                     "Cannot perform this operation on a closed dataset");
    EXPECT_EQ(notCreated.State(), TCubeTableState::Defining);
}

} // namespace
