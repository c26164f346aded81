# cmake-format (Debian's cmake-format package) for the CMake files: the layout .clang-format gives
# the C++ code, two spaces and 100 columns. scripts/check-cmake-format.sh checks the tree with it.
with section("format"):
    line_width = 100
    tab_size = 2
    # Arguments go on one line where they fit, else wrapped under the first one.
    max_pargs_hwrap = 12
    max_subgroups_hwrap = 3
    dangle_parens = False
    command_case = "lower"
    keyword_case = "unchanged"

with section("markup"):
    # Comments are sentences the authors wrapped; they stay as they are written.
    enable_markup = False
