# Writes the build stamp's source file: cmake -DOUT=<file> -DVERSION=<text> -DSOURCE_DIR=<dir>
#   -P build_stamp.cmake
# The file is rewritten only when the version or the commit changed, so a build with nothing new
# in it relinks nothing; the date and time are those of that rewrite.
find_package(Git QUIET)
set(commit "0000000")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE found RESULT_VARIABLE failed ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed AND found MATCHES "^[0-9a-f]+$")
    string(SUBSTRING "${found}" 0 7 commit)
  endif()
endif()
set(head "Quenwick ${VERSION} · ${commit}")
if(EXISTS ${OUT})
  file(READ ${OUT} before)
  string(FIND "${before}" "\"${head} · " kept)
  string(FIND "${before}" " UTC\";" in_form)
  if(NOT kept EQUAL -1 AND NOT in_form EQUAL -1)
    return()
  endif()
endif()
string(TIMESTAMP when "%d %b %H:%M UTC" UTC)
file(WRITE ${OUT} "// Made at build time; do not edit.
#include \"qw/edit/build_stamp.hpp\"

namespace qw {

const char BUILD_STAMP[] = \"${head} · ${when}\";

}  // namespace qw
")
