# Small helpers shared by the CMake files of every folder.

# payterm_glob(VAR DIR...) collects the C++ sources under the given folders. New files are picked up
# at the next build without touching a CMake file (CONFIGURE_DEPENDS).
function(payterm_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
