/*
 * Runs the knot command with prepared words and checks which catalogue file names it hands to the
 * loader. The fixture puts a recording function in place of the load hook, so a test compares a
 * list of names instead of knots. Naming style, folder choice, hooks and the lists already read
 * are globals shared with the program, so they are reset around each test. A second fixture adds a
 * temporary working folder for the tests whose entries come from list files.
 */
#include "physics/catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/home_paths.h"
#include "core/parameters.h"
#include "core/random_numbers.h"

namespace {

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    par::verbose = 0;
    catalogue_folder = 1;
    writhe_catalogue = false;
    forget_catalogue_lists();
    loaded.clear();
    saved_load_hook = catalogue_load_hook;
    // The lambda keeps a pointer to this fixture, so it must not outlive the test. That is why the
    // old hook is saved first and put back in TearDown.
    catalogue_load_hook = [this](const std::string& name) {
      loaded.push_back(name);
      return 1;
    };
  }
  void TearDown() override {
    // The loader the program installed at start-up serves the tests that follow.
    catalogue_load_hook = saved_load_hook;
    forget_catalogue_lists();
    writhe_catalogue = false;
    catalogue_folder = 1;
  }
  std::vector<std::string> loaded;
  decltype(catalogue_load_hook) saved_load_hook;
};

// A number the table refuses becomes "-", so valid and invalid numbers can stand in one list of
// expectations.
std::string name_of(int k) {
  std::string name;
  return get_knot_table_name(k, nullptr, nullptr, nullptr, &name) ? name : "-";
}

TEST_F(Catalogue, NamesAtEveryBoundaryInBothStylesAndFolders) {
  // Both ends of each block by component count are listed: knots fill 1 to 250, two components 251
  // to 342, three 343 to 378, four 379 to 383, and 384 stands alone with five. The numbers 0 and
  // 385 lie just outside.
  const std::vector<std::pair<int, std::string>> table = {
      {1, "0.1"},      {2, "3.1"},      {3, "4.1"},      {36, "8.21"},     {250, "10.165"}, {251, "0.2.1"},
      {252, "2.2.1"},  {342, "9.2.61"}, {343, "0.3.1"},  {378, "9.3.21"},  {379, "0.4.1"},  {383, "9.4.1"},
      {384, "0.5.1"},  {0, "-"},        {385, "-"},      {-4, "-"},
  };
  for (const auto& [k, want] : table) EXPECT_EQ(name_of(k), want) << k;
  writhe_catalogue = true;
  EXPECT_EQ(name_of(1), "0_1");
  EXPECT_EQ(name_of(252), "2_2_1");
  // Folder value 3 has the bits of 1 and 2 but must give no prefix, so the values are not flags to
  // be combined.
  for (const auto& [key, prefix] : std::vector<std::pair<int, std::string>>{{2, "ms/"}, {4, "mseq/"}, {8, "mscl/"}, {3, ""}}) {
    catalogue_folder = key;
    EXPECT_EQ(name_of(2), prefix + "3_1") << key;
  }
  // The numbers come back as crossings, index, components, while the name puts components in the
  // middle: 378 is 9.3.21 and gives 9, 21, 3.
  int n = 0, i = 0, c = 0;
  ASSERT_TRUE(get_knot_table_name(378, &n, &i, &c, nullptr));
  EXPECT_EQ(n, 9);
  EXPECT_EQ(i, 21);
  EXPECT_EQ(c, 3);
}

// Knots have two numbers in their name, links three with the component count in the middle.
int components_of(const std::string& name) {
  if (std::count(name.begin(), name.end(), '.') == 1) return 1;
  // For "9.2.61" the rest is "2.61" and stoi stops at the dot, giving 2. This needs the dotted
  // style, so callers leave writhe_catalogue false.
  const std::size_t a = name.find('.');
  return std::stoi(name.substr(a + 1));
}

TEST_F(Catalogue, RandomClassesNeverGiveExcludedEntries) {
  seed_rand(12345);
  struct Class {
    int value;
    int components_lo, components_hi;
  };
  for (const Class& cls : {Class{1, 1, 1}, Class{2, 2, 2}, Class{3, 3, 3}, Class{4, 4, 4}, Class{0, 1, 4}, Class{7, 1, 4}}) {
    loaded.clear();
    // The arguments are the first two words, their numeric values, the third word and the count of
    // words given.
    for (int k = 0; k < 3000; ++k) knot_command_body(std::to_string(cls.value), "", cls.value, 0, "", 1);
    ASSERT_EQ(loaded.size(), 3000u);
    for (const std::string& name : loaded) {
      const int c = components_of(name);
      EXPECT_GE(c, cls.components_lo) << name;
      EXPECT_LE(c, cls.components_hi) << name;
      EXPECT_NE(name, "0.5.1");
      if (cls.value == 1) {
        EXPECT_NE(name, "0.1");
      }
    }
  }
  loaded.clear();
  // The value is 0, as for class 0 above, but here the word decides and limits the draw to two
  // components.
  for (int k = 0; k < 500; ++k) knot_command_body("vary", "", 0, 0, "", 1);
  for (const std::string& name : loaded) EXPECT_LE(components_of(name), 2) << name;
}

TEST_F(Catalogue, NumberNameAndFolderWordsPickTheFile) {
  std::vector<int> labels;
  // The hook gets the numbers of the name in order and how many there are: 2.2.1 arrives as 2, 2,
  // 1, 3 and the knot 4.1 as 4, 1, 0, 2.
  catalogue_label_hook = [&](int a, int b, int c, int count) { labels = {a, b, c, count}; };
  knot_command_body("n", "5", 0, 5, "", 2);
  knot_command_body("number", "3", 0, 3, "dir", 3);
  knot_command_body("number", "3", 0, 3, "d", 3);
  knot_command_body("na", "252", 0, 252, "", 2);
  EXPECT_EQ(labels, (std::vector<int>{2, 2, 1, 3}));
  knot_command_body("name", "3", 0, 3, "", 2);
  EXPECT_EQ(labels, (std::vector<int>{4, 1, 0, 2}));
  knot_command_body("number", "", 0, 0, "", 1);  // no number: the range message, nothing loaded
  EXPECT_EQ(loaded, (std::vector<std::string>{"5.2", "dir/4.1", "4.1", "2.2.1", "4.1"}));
  // The hook refers to the local labels, so it must be cleared before they go out of scope.
  catalogue_label_hook = nullptr;
}

// A word names its entry in either naming or by a common name (number and name take one
// too); any other word but a number is refused and loads nothing, never a random entry.
TEST_F(Catalogue, WordsNameTheirEntriesOrAreRefused) {
  for (int k = 1; k <= kCatalogueEntries; ++k) {
    const std::string name = name_of(k);
    std::string underscored = name;
    std::replace(underscored.begin(), underscored.end(), '.', '_');
    // Both spellings must load the dotted name, since the output style follows writhe_catalogue
    // and not the word typed.
    for (const std::string& word : {name, underscored}) {
      loaded.clear();
      knot_command_body(word, "", 0, 0, "", 1);
      EXPECT_EQ(loaded, std::vector<std::string>{name}) << word;
    }
  }
  std::vector<int> labels;
  catalogue_label_hook = [&](int a, int b, int c, int count) { labels = {a, b, c, count}; };
  const struct {
    const char* word;
    const char* entry;
  } common[] = {{"trefoil", "3.1"}, {"Figure-Eight", "4.1"}, {"stevedore", "6.1"}, {"hopf", "2.2.1"},
                {"whitehead", "5.2.1"}, {"borromean", "6.3.2"}, {"unknot", "0.1"}, {"unlink", "0.2.1"}};
  for (const auto& c : common) {
    loaded.clear();
    knot_command_body(c.word, "", 0, 0, "", 1);
    knot_command_body("number", c.word, 0, 0, "", 2);
    knot_command_body("name", c.word, 0, 0, "", 2);
    EXPECT_EQ(loaded, (std::vector<std::string>{c.entry, c.entry, c.entry})) << c.word;
  }
  EXPECT_EQ(labels, (std::vector<int>{0, 2, 1, 3}));
  // The value 3 alone would mean entry 3, which is 4.1. The labels show that the word is read as a
  // name first.
  knot_command_body("name", "3_1", 0, 3, "", 2);
  EXPECT_EQ(labels, (std::vector<int>{3, 1, 0, 2}));
  // After number and name a whole number that names nothing is N as it reads; a fraction is no
  // entry at all (2.5 is refused, not taken for 2 or 3).
  loaded.clear();
  knot_command_body("number", "3.1", 0, 3, "", 2);
  knot_command_body("number", "2.5", 0, 2, "", 2);
  knot_command_body("number", "1e12", 0, 2147483647, "", 2);
  knot_command_body("number", "2", 0, 2, "", 2);
  // The two equal names come by different routes: "3.1" as a name and "2" as entry 2. The fraction
  // and the huge number add nothing.
  EXPECT_EQ(loaded, (std::vector<std::string>{"3.1", "3.1"}));
  catalogue_label_hook = nullptr;
  loaded.clear();
  for (const char* word : {"2_2_2", "3_1_1", "11_1", "3_0", "0_2", "1_1", "3__1", "3_1_", "3_1x", "3.1_1", "10_166",
                           "9_2_62", "0_6_1", "3_1_1_1", "xyz", "treefoil", "-3_1"}) {
    knot_command_body(word, "", 0, 0, "", 1);
    knot_command_body("name", word, 0, 0, "", 2);
  }
  EXPECT_TRUE(loaded.empty());
}

TEST_F(Catalogue, DecorativeCataloguesDrawLetterCrossingsAndIndex) {
  // The draws go to the loader as a file of the folder: letter, crossing number, an index
  // below the folder's count.
  seed_rand(7);
  knot_command_body("cd", "9", 0, 9, "c", 3);
  EXPECT_TRUE(loaded.empty());  // bad crossing number
  for (int k = 0; k < 200; ++k) knot_command_body("cd", "5", 0, 5, "c", 3);
  // The draws are copied because the list is reused for the next two commands, whose results are
  // checked by position.
  const std::vector<std::string> drawn = loaded;
  loaded.clear();
  knot_command_body("cd", "5", 0, 5, "x", 3);
  knot_command_body("cd", "", 0, 0, "", 1);
  EXPECT_EQ(drawn.size(), 200u);
  for (const std::string& name : drawn) {
    EXPECT_EQ(name.rfind("c5/", 0), 0u) << name;
    // The index starts after the three characters "c5/", and stoi stops at the dot of ".k".
    EXPECT_LT(std::stoi(name.substr(3)), 160) << name;
    EXPECT_EQ(name.substr(name.size() - 2), ".k") << name;
  }
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].rfind("d5/", 0), 0u);
  EXPECT_TRUE(loaded[1][0] == 'c' || loaded[1][0] == 'd');
}

// The special collection and the manifest are read from the working folder.
class CatalogueFiles : public Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    old = std::filesystem::current_path();
    // The process id keeps test programs running at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("skeinora-catalogue-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "newcd");
    std::filesystem::current_path(dir);
    temporary_search_location = dir.string();
  }
  void TearDown() override {
    clear_temporary_search_location();
    // The working folder is left before it is deleted.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    Catalogue::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next command reads it.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  std::filesystem::path old, dir;
};

TEST_F(CatalogueFiles, SpecialCollectionAgesKeepRecentEntriesBack) {
  write("SpecialCollection.txt", "first.k\nxx\nsecond.k\n");
  seed_rand(99);
  for (int k = 0; k < 40; ++k) knot_command_body("special", "", 0, 0, "", 1);
  ASSERT_EQ(loaded.size(), 40u);
  // With two usable entries, no immediate repeat means that the draws alternate strictly.
  for (std::size_t k = 1; k < loaded.size(); ++k) EXPECT_NE(loaded[k], loaded[k - 1]);
  EXPECT_EQ(special_collection.size(), 2u);  // the two-character line is skipped

  forget_catalogue_lists();
  loaded.clear();
  write("SpecialCollection.txt", "only.k\n");
  // With a single entry, holding back recent ones must not leave the draw empty, so the same name
  // comes five times.
  for (int k = 0; k < 5; ++k) knot_command_body("sp", "", 0, 0, "", 1);
  EXPECT_EQ(loaded, std::vector<std::string>(5, "only.k"));
}

TEST_F(CatalogueFiles, SpecialCollectionEntriesStayOnTheReadPath) {
  write("SpecialCollection.txt", "/etc/passwd\n../outside.k\n");
  for (int k = 0; k < 6; ++k) knot_command_body("special", "", 0, 0, "", 1);
  EXPECT_TRUE(loaded.empty());
}

TEST_F(CatalogueFiles, ManifestEntriesAreFileNamesInsideTheFolder) {
  write("newcd/Manifest.txt", "../../etc/passwd\n");
  knot_command_body("newcd", "", 0, 0, "", 1);
  EXPECT_TRUE(loaded.empty());
  forget_catalogue_lists();
  // The whole line is one file name: the semicolon and the words after it stay in the name and do
  // not start a second command.
  write("newcd/Manifest.txt", "a.k; save x\n");
  knot_command_body("newcd", "", 0, 0, "", 1);
  EXPECT_EQ(loaded, std::vector<std::string>{"newcd/a.k; save x"});
}

}  // namespace
