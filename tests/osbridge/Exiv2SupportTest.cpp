// The end of libexiv2's use in a run.
#include "osbridge/Exiv2Support.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

namespace {

// The thumbnail plug-in compiles its own copy of the set-up; its reads register the photos' own
// namespaces in the one library of the process. The end of the run releases them also when this
// copy never set the library up.
TEST(Exiv2SupportTest, TheEndReleasesNamespacesThatAnotherCopyOfTheSetUpRegistered) {
  const std::string ns = "http://ns.example.org/another-copy/1.0/";
  Exiv2Support::Terminate();  // this copy is not set up now
  Exiv2::XmpParser::initialize();
  Exiv2::XmpProperties::registerNs(ns, "anothercopy");
  ASSERT_EQ(Exiv2::XmpProperties::prefix(ns), "anothercopy");
  Exiv2Support::Terminate();
  EXPECT_EQ(Exiv2::XmpProperties::prefix(ns), "");
}

}  // namespace
