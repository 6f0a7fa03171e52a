# cmake -DFOLDER=<layer folder> -P NoRelativeIncludes.cmake: fails when a source of the layer includes a path
# that starts with "../", which steps out of the folder's view and past the layer wall.
file(GLOB_RECURSE sources "${FOLDER}/*.h" "${FOLDER}/*.cpp")
set(found)
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]\\.\\./")
    foreach(line IN LISTS lines)
        list(APPEND found "${source}: ${line}")
    endforeach()
endforeach()
if(found)
    list(JOIN found "\n" text)
    message(FATAL_ERROR "A relative include steps out of the layer's folder:\n${text}")
endif()
