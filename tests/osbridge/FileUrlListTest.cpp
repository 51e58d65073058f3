#include <gtest/gtest.h>

#include "osbridge/FileUrlList.h"

#include <QMimeData>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Names whose bytes text would change: not UTF-8, a lone continuation byte, a line break (which
// ends an entry of a URL list), a leading "-", and the characters a URL gives meaning to.
const std::vector<fs::path>& OddPaths() {
  static const std::vector<fs::path> paths = {
      "/tmp/d/bad-\xff\xfe-name.jpg", "/tmp/d/half-\xe9.png", "/tmp/d/lone-\x80.jpg", "/tmp/d/two\nlines.jpg",
      "/tmp/d/-leading.jpg",          "/tmp/d/a b%41#?.jpg",  "/tmp/\xff dir/\xe3\x81\x82.jpg"};
  return paths;
}

}  // namespace

// A drag within the program hands the QMimeData itself over; one from or to another program
// hands over its text/uri-list. Either way every byte of every name arrives, in order.
TEST(FileUrlList, NamesArriveByteForByteInOrderWithinTheProgramAndThroughTheUriListText) {
  QMimeData dragged;
  FileUrlList::Put(dragged, OddPaths());
  EXPECT_EQ(FileUrlList::Files(&dragged), OddPaths());

  const QByteArray text = dragged.data(QStringLiteral("text/uri-list"));
  for (const char c : text) EXPECT_TRUE(c > 0 && c < 0x7f) << "the list is ASCII, one URL a line";
  QMimeData received;
  received.setData(QStringLiteral("text/uri-list"), text);
  EXPECT_EQ(FileUrlList::Files(&received), OddPaths());
}

// Only what names a local file is a file: other addresses and malformed entries are left out.
TEST(FileUrlList, OnlyLocalAbsolutePathsAreFiles) {
  QMimeData data;
  data.setData(QStringLiteral("text/uri-list"),
               "file:///a/one%FF.jpg\r\n"
               "# a comment\r\n"
               "https://example.com/x.jpg\r\n"
               "file://otherhost/b.jpg\r\n"
               "file://localhost/c%0A.jpg\r\n"
               "file:///d%00e.jpg\r\n"
               "file:relative.jpg\r\n");
  EXPECT_EQ(FileUrlList::Files(&data), (std::vector<fs::path>{"/a/one\xff.jpg", "/c\n.jpg"}));
  EXPECT_TRUE(FileUrlList::Files(nullptr).empty());
  EXPECT_FALSE(FileUrlList::PathOf(FileUrlList::UrlOf(fs::path())).has_value());
}
