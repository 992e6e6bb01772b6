/*
 * Feeds argument lists to ParseOptions and row lists to ParseRowList and checks what they accept,
 * fill in and refuse. Both return false on bad input, and ParseOptions must then leave a message
 * as well. Several tests reuse one output object for successive calls, so they also show that a
 * call replaces the earlier result instead of adding to it.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace tovane::cli {
namespace {

TEST(CliOptionsTest, ScanOptionsAndDefaults) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"scan", "disk.img", "--filter", "rep", "--deep", "--format", "json"}, &o, &error)) << error;
  EXPECT_EQ(o.command, "scan");
  EXPECT_EQ(o.source, "disk.img");
  EXPECT_EQ(o.filter, "rep");
  EXPECT_TRUE(o.deep);
  EXPECT_EQ(o.format, OutputFormat::Json);
  EXPECT_EQ(o.driveLetter, "X");  // images and devices show as drive X

  ASSERT_TRUE(ParseOptions({"scan", "d:"}, &o, &error)) << error;
  // The letter is stored in upper case and without its colon.
  EXPECT_EQ(o.driveLetter, "D");  // a drive shows as itself
  ASSERT_TRUE(ParseOptions({"scan", "/dev/sdb1", "--drive", "e:"}, &o, &error)) << error;
  EXPECT_EQ(o.driveLetter, "E");
}

TEST(CliOptionsTest, VolumeInsideADisk) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"scan", "disk.img", "--partition", "5"}, &o, &error)) << error;
  EXPECT_EQ(o.partition, 5);
  // A flag of its own is needed because offset 0 is a value a user can type: --partition 1 with
  // --offset 0 is refused below, which the number alone could not tell from no offset.
  EXPECT_FALSE(o.offsetGiven);
  ASSERT_TRUE(ParseOptions({"wipe", "disk.img", "--offset", "1048576", "--rows", "1"}, &o, &error)) << error;
  EXPECT_TRUE(o.offsetGiven);
  EXPECT_EQ(o.offset, 1048576u);
  // The 5 from the parse before is gone; 0 means that no partition was chosen, which is why
  // --partition 0 is a usage error.
  EXPECT_EQ(o.partition, 0);
  ASSERT_TRUE(ParseOptions({"volumes", "/dev/sdb", "--format", "tsv"}, &o, &error)) << error;
  EXPECT_EQ(o.command, "volumes");
  EXPECT_EQ(o.format, OutputFormat::Tsv);
}

TEST(CliOptionsTest, UsageErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"undelete", "x.img"},
      {"scan"},
      {"scan", "a.img", "b.img"},
      {"scan", "a.img", "--format", "xml"},
      {"scan", "a.img", "--drive", "CD"},
      {"scan", "a.img", "--filter"},
      {"scan", "a.img", "--rows", "1"},          // scan selects nothing
      {"recover", "a.img", "--all"},              // no destination
      {"recover", "a.img", "--to", "out"},        // neither --rows nor --all
      {"recover", "a.img", "--to", "out", "--rows", "1", "--all"},
      {"recover", "a.img", "--to", "out", "--rows", "0"},
      {"wipe", "a.img"},
      {"wipe", "a.img", "--rows", "5-3"},
      {"scan", "a.img", "--partition", "0"},
      {"scan", "a.img", "--partition", "x"},
      {"scan", "a.img", "--offset", "1000"},      // not a sector boundary
      {"scan", "a.img", "--offset", "-512"},
      {"scan", "a.img", "--offset", "99999999999999999999999"},
      {"scan", "a.img", "--partition", "1", "--offset", "0"},
      {"volumes", "a.img", "--partition", "1"},  // volumes lists them all
      {"volumes", "a.img", "--deep"},
      {"volumes"},
      {"scan", "a.img", "--scan", "a.tvscan"},  // scan saves, the others take up
      {"show", "a.img", "--rows", "1", "--scan", "a.tvscan", "--deep"},
      {"wipe", "a.img", "--rows", "1", "--scan", "a.tvscan", "--filter", "x"},
      {"recover", "a.img", "--to", "o", "--all", "--save", "a.tvscan"},
  };
  for (const auto& args : bad) {
    // Fresh for each row, so a message left by an earlier row cannot satisfy the check that error
    // is not empty.
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(args, &o, &error)) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(error.empty());
  }
}

TEST(CliOptionsTest, RowLists) {
  std::vector<int> rows;
  std::string error;
  ASSERT_TRUE(ParseRowList("3,5,10-12", &rows, &error));
  EXPECT_EQ(rows, (std::vector<int>{3, 5, 10, 11, 12}));
  ASSERT_TRUE(ParseRowList("7,1-3,2", &rows, &error));
  // Sorted and without repeats: 1-3 already gives 2, so the single 2 adds nothing. The rows of the
  // first list are gone.
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 7}));
  // Empty items, open or backward ranges and row 0 are refused, and so is 99999999999, which does
  // not fit a 32-bit int.
  for (const char* text : {"", ",", "a", "1,", "-3", "3-", "0", "2-1", "1-2-3", "99999999999"})
    EXPECT_FALSE(ParseRowList(text, &rows, &error)) << text;
}

}  // namespace
}  // namespace tovane::cli
