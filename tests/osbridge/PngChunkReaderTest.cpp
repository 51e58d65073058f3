// The one walk of a PNG's chunks: whole chunks in order, the walk ending at the first that does
// not lie whole in the bytes, the same over a file as over memory.
#include "osbridge/PngChunkReader.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <sstream>
#include <string>
#include <vector>

namespace {

const QByteArray kWalkSignature("\x89PNG\r\n\x1a\n", 8);

QByteArray StatedChunk(const QByteArray& type, const QByteArray& data, quint32 statedLength) {
  QByteArray chunk(4, '\0');
  qToBigEndian(statedLength, chunk.data());
  return chunk + type + data + QByteArray(4, '\x5a');  // the walk does not check the checksum
}
QByteArray StatedChunk(const QByteArray& type, const QByteArray& data) { return StatedChunk(type, data, quint32(data.size())); }

const QByteArray kWalkHeader = StatedChunk("IHDR", QByteArray(13, '\1'));
const QByteArray kWalkText = StatedChunk("tEXt", QByteArray("Title\0x", 7));
const QByteArray kWalkData = StatedChunk("IDAT", QByteArray(5, '\7'));
const QByteArray kWalkEnd = StatedChunk("IEND", {});

TEST(PngChunkReader, WalksWholeChunksAndStopsAtTheFirstCutShort) {
  struct Case {
    const char* name;
    QByteArray room;  // before the PNG
    QByteArray png;
    std::vector<std::string> types;
  };
  const Case cases[] = {
      {"whole", {}, kWalkSignature + kWalkHeader + kWalkText + kWalkData + kWalkEnd, {"IHDR", "tEXt", "IDAT", "IEND"}},
      {"after room", QByteArray(21, '\0'), kWalkSignature + kWalkHeader + kWalkData + kWalkEnd, {"IHDR", "IDAT", "IEND"}},
      {"data cut short", {}, kWalkSignature + kWalkHeader + kWalkText + kWalkData.chopped(6), {"IHDR", "tEXt"}},
      {"last checksum missing", {}, kWalkSignature + kWalkHeader + kWalkEnd.chopped(1), {"IHDR"}},
      {"a length past the end", {}, kWalkSignature + kWalkHeader + StatedChunk("tEXt", "ab", 0xFFFFFFFFu) + kWalkData + kWalkEnd, {"IHDR"}},
      {"a length just past the end", {}, kWalkSignature + kWalkHeader + StatedChunk("tEXt", "ab", 3), {"IHDR"}},
      {"a length that lands on another chunk", {}, kWalkSignature + StatedChunk("tEXt", "ab", 2 + 12) + kWalkEnd, {"tEXt"}},
      {"no signature", {}, kWalkSignature.mid(1) + kWalkHeader + kWalkEnd, {}},
      {"signature only", {}, kWalkSignature, {}},
      {"empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = c.room + c.png;
    const std::vector<PngChunkReader::Chunk> chunks = PngChunkReader::All(bytes, c.room.size());
    std::vector<std::string> types;
    qsizetype next = c.room.size() + 8;
    for (const PngChunkReader::Chunk& chunk : chunks) {
      types.push_back(chunk.type.toStdString());
      EXPECT_EQ(chunk.at, next);  // one after another, counted in the bytes given
      next = chunk.End();
    }
    EXPECT_EQ(types, c.types);
    if (!chunks.empty()) {
      EXPECT_LE(chunks.back().End(), bytes.size());
    }

    // A file holding the PNG walks to the same chunks, with the same data.
    std::istringstream file(c.png.toStdString());
    PngChunkReader fromFile(file);
    const PngChunkReader inMemory(bytes, c.room.size());
    for (const PngChunkReader::Chunk& chunk : chunks) {
      const std::optional<PngChunkReader::Chunk> read = fromFile.Next();
      ASSERT_TRUE(read);
      EXPECT_EQ(read->at + c.room.size(), chunk.at);
      EXPECT_EQ(read->type, chunk.type);
      EXPECT_EQ(fromFile.Data(*read), bytes.mid(chunk.DataAt(), chunk.length));
      EXPECT_EQ(inMemory.Data(chunk), bytes.mid(chunk.DataAt(), chunk.length));
    }
    EXPECT_FALSE(fromFile.Next());
  }
}

}  // namespace
