# Shared helpers for the project's libraries.

# ThreadSanitizer, for a build of its own (it cannot share a build with AddressSanitizer).
option(QW_TSAN "Build with ThreadSanitizer" OFF)
if(QW_TSAN)
  if(QW_SANITIZE)
    message(FATAL_ERROR "QW_TSAN and QW_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

set(QW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wno-missing-field-initializers)
# g++ 12 warns falsely about overlapping copies inside std::string concatenation at -O2 and above.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QW_WARNINGS -Wno-restrict)
endif()
if(QW_WERROR)
  list(APPEND QW_WARNINGS -Werror)
endif()

# qw_library(NAME DEPS <libs...> PKG <pkg-config modules...>)
# One static library from src/*.cpp with its public headers in include/, and one GoogleTest
# executable from tests/*_test.cpp registered with CTest.
function(qw_library name)
  cmake_parse_arguments(QL "" "" "DEPS;PKG;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.S)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QW_WARNINGS}>)
  target_link_libraries(${name} PUBLIC fmt::fmt Threads::Threads ${QL_DEPS})
  foreach(pkg ${QL_PKG})
    string(MAKE_C_IDENTIFIER ${pkg} pkgid)
    pkg_check_modules(PKG_${pkgid} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${name} PUBLIC PkgConfig::PKG_${pkgid})
  endforeach()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    target_compile_options(${name}_tests PRIVATE ${QW_WARNINGS})
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
                               ${CMAKE_SOURCE_DIR}/tests)
    # The one fake server that plays every peer in tests (tests/fake_http_server.hpp starts it).
    target_compile_definitions(${name}_tests PRIVATE
      QW_FAKE_HTTP_SERVER="${CMAKE_SOURCE_DIR}/tests/fake_http_server.py")
    target_link_libraries(${name}_tests PRIVATE ${name} ${QL_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QW_TEST_RUN=1")
  endif()
endfunction()

# qw_embed(TARGET SYMBOL FILE)
# Embeds FILE into TARGET at build time. The bytes are reachable as
#   extern "C" const unsigned char SYMBOL[]; extern "C" const unsigned char SYMBOL_end[];
function(qw_embed target symbol file)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S)
  file(WRITE ${asm}.in
"    .section .rodata
    .global ${symbol}
    .global ${symbol}_end
    .balign 16
${symbol}:
    .incbin \"${file}\"
${symbol}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file(${asm}.in ${asm} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${asm})
endfunction()
