# The core is compiled in every user's build, as a few unity units that each
# parse every standard header any of their sources includes, so a source
# that reaches for a heavy header (<memory>, <algorithm>, <atomic>, <map>,
# <functional>, <iostream>, ...) makes every unit it lands in slower. The
# core keeps to the headers below; a loop or a small helper does the rest.
# Its own syntax::Vector and syntax::Optional (syntax/vector.h,
# syntax/optional.h) stand in for std::vector and std::optional, which cost
# every unit the code of each type they hold.
set(allowed array cctype cstddef cstdint cstdio cstring exception initializer_list limits new span string
            string_view type_traits utility)
file(GLOB_RECURSE sources ${DIR}/src/*.cpp ${DIR}/src/*.h)
set(failures "")
foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" header "${line}")
        list(FIND allowed "${header}" found)
        # MSVC has no builtins for the atomics; its branch takes <atomic>.
        if(found EQUAL -1 AND NOT (source MATCHES "/src/syntax/atomics\\.h$" AND header STREQUAL "atomic"))
            file(RELATIVE_PATH shown ${DIR} ${source})
            string(APPEND failures "${shown} includes <${header}>\n")
        endif()
    endforeach()
    file(STRINGS ${source} std_containers REGEX "std::(vector|optional)[ \t]*<|std::nullopt")
    if(std_containers)
        file(RELATIVE_PATH shown ${DIR} ${source})
        string(APPEND failures "${shown} uses std::vector or std::optional: use syntax::Vector (syntax/vector.h) "
                               "or syntax::Optional and syntax::nullopt (syntax/optional.h)\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}Every unit of the core pays for such a header in each user's build; "
                        "use the allowed ones (tests/core_headers.cmake).")
endif()
