// An XMP packet through a write that turns or resizes its picture: its orientation and size set
// where they stand, every other byte as the file had it, whether libexiv2 can parse it or not.
#include "osbridge/Exiv2Support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::string Packet(const std::string& description, const std::string& more = {}) {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         " <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/>\n" +
         more + " <rdf:Description rdf:about=\"\"\n   xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n" +
         "   xmlns:e=\"http://ns.adobe.com/exif/1.0/\"" + description + "</rdf:Description>\n"
         "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// The orientation's name in a comment and in another property's text too: read by the packet's
// structure, neither is the property.
const std::string kNamedInAComment = " tiff:Orientation=\"6\"><!-- tiff:Orientation as the scanner had it -->";
const std::string kQuotedInAText = " tiff:Orientation=\"6\">\n  <tiff:Artist>set tiff:Orientation=\"3\" by hand</tiff:Artist>\n ";

// The orientation as a resource: no value where it stands.
const std::string kAsAResource =
    "><tiff:Orientation rdf:parseType=\"Resource\"><rdf:value>6</rdf:value></tiff:Orientation>";

// Repeated, the rating leaves the packet to exiftool alone: libexiv2 refuses it whole.
const std::string kRepeated =
    " <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>3</xmp:Rating></rdf:Description>\n";

TEST(XmpPacket, ASizeAndOrientationAreSetWhereTheyStandAndNothingElseMoves) {
  struct Case {
    const char* name;
    std::string from;
    std::optional<std::string> to;  // for 30 x 20 upright; nothing: refused
  };
  const std::string sideways = ">\n  <tiff:Orientation>6</tiff:Orientation>\n ";
  const Case cases[] = {
      {"attributes", Packet(" tiff:Orientation=\"6\" e:PixelXDimension='40' e:PixelYDimension=\"30\">"),
       Packet(" tiff:Orientation=\"1\" e:PixelXDimension='30' e:PixelYDimension=\"20\">")},
      {"elements, spaced", Packet(">\n  <tiff:Orientation> 6 </tiff:Orientation >\n  <e:PixelXDimension>40</e:PixelXDimension>\n "),
       Packet(">\n  <tiff:Orientation>1</tiff:Orientation >\n  <e:PixelXDimension>30</e:PixelXDimension>\n ")},
      {"already upright and of its size", Packet(" tiff:Orientation=\"1\"><e:PixelYDimension>20</e:PixelYDimension>"),
       Packet(" tiff:Orientation=\"1\"><e:PixelYDimension>20</e:PixelYDimension>")},
      {"a repeated property, unparsed", Packet(sideways, kRepeated),
       Packet(">\n  <tiff:Orientation>1</tiff:Orientation>\n ", kRepeated)},
      {"a repeated property, nothing stated", Packet(">", kRepeated), Packet(">", kRepeated)},
      {"the tiff size in attributes", Packet(" tiff:ImageWidth=\"40\" tiff:ImageLength=\"30\">"),
       Packet(" tiff:ImageWidth=\"30\" tiff:ImageLength=\"20\">")},
      {"a repeated property, the orientation's name in a comment", Packet(kNamedInAComment, kRepeated),
       Packet(" tiff:Orientation=\"1\"><!-- tiff:Orientation as the scanner had it -->", kRepeated)},
      {"the orientation quoted in another property's text", Packet(kQuotedInAText),
       Packet(" tiff:Orientation=\"1\">\n  <tiff:Artist>set tiff:Orientation=\"3\" by hand</tiff:Artist>\n ")},
      {"a repeated property, the orientation as a resource", Packet(kAsAResource, kRepeated), std::nullopt},
      {"a repeated property, the orientation in a CDATA section",
       Packet("><tiff:Orientation><![CDATA[6]]></tiff:Orientation>", kRepeated),
       Packet("><tiff:Orientation>1</tiff:Orientation>", kRepeated)},
      {"a repeated property, the size as a character reference, already right",
       Packet(" e:PixelXDimension=\"&#51;0\"><e:PixelYDimension>2&#48;</e:PixelYDimension>", kRepeated),
       Packet(" e:PixelXDimension=\"&#51;0\"><e:PixelYDimension>2&#48;</e:PixelYDimension>", kRepeated)},
      {"padding after the packet", Packet(sideways) + std::string(3, '\0'),
       Packet(">\n  <tiff:Orientation>1</tiff:Orientation>\n ") + std::string(3, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Exiv2Support::UprightXmp(c.from, 30, 20), c.to);
    EXPECT_EQ(Exiv2Support::CanUprightXmp(c.from), c.to.has_value());
  }
}

// A picture turned a quarter: its resolution the other way round, in either form.
TEST(XmpPacket, ATurnSwapsTheResolution) {
  const std::string from = Packet(" tiff:XResolution=\"300/1\">\n  <tiff:YResolution>150/1</tiff:YResolution>\n ");
  EXPECT_EQ(Exiv2Support::UprightXmp(from, 30, 20, true),
            Packet(" tiff:XResolution=\"150/1\">\n  <tiff:YResolution>300/1</tiff:YResolution>\n "));
  EXPECT_EQ(Exiv2Support::UprightXmp(from, 30, 20, false), from);

  // The resolution as the XML reads, a comment beside it left out: never markup put in a value.
  const std::string commented =
      Packet(" tiff:XResolution=\"300/1\">\n  <tiff:YResolution>150/1<!-- dpi --></tiff:YResolution>\n ", kRepeated);
  EXPECT_EQ(Exiv2Support::UprightXmp(commented, 30, 20, true),
            Packet(" tiff:XResolution=\"150/1\">\n  <tiff:YResolution>300/1</tiff:YResolution>\n ", kRepeated));
}

// Where the orientation cannot be set in place, the library writes a packet it can parse anew.
TEST(XmpPacket, AnOrientationNotSetInPlaceIsSetByTheLibrary) {
  const std::string from = Packet(kAsAResource);
  const std::optional<std::string> to = Exiv2Support::UprightXmp(from, 30, 20);
  ASSERT_TRUE(to);
  EXPECT_NE(*to, from);
  EXPECT_NE(to->find("tiff:Orientation=\"1\""), std::string::npos) << *to;
  EXPECT_NE(to->find("xmp:Rating=\"3\""), std::string::npos) << *to;
}

}  // namespace
