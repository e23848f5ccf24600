#pragma once
// The build's stamp: "Quenwick {version} · {commit} · {day} {month} {hh:mm} UTC". It lives in
// one source file made at build time, so a new stamp recompiles nothing else.

namespace qw {

extern const char BUILD_STAMP[];

}  // namespace qw
