# Writes OrvelBuildInfo.cpp: the long version with the commit and date being built. Run at every
# build (cmake -P); the file is rewritten only when its text changes, so an unchanged commit
# recompiles nothing.
# In: SOURCE_DIR, OUTPUT, VERSION.
set(build_id "local")
set(build_date "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND commit)
    set(build_id "${commit}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 --format=%cd --date=format:%y.%m.%d
      OUTPUT_VARIABLE build_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT build_date)
  string(TIMESTAMP build_date "%y.%m.%d")
endif()

set(content "// Generated at each build by cmake/OrvelBuildInfo.cmake.
#include \"core/OrvelVersion.h\"

#if defined(__aarch64__)
#define ORVEL_PLATFORM \"linux_arm64\"
#else
#define ORVEL_PLATFORM \"linux_x64\"
#endif

const char* OrvelVersion::LongVersion() {
  return \"${VERSION} \" ORVEL_PLATFORM \",build:${build_id},date:${build_date}\";
}
")
set(previous "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
