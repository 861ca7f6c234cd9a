# Warnings and definitions shared by every target of the project.
add_library(sorvane_config INTERFACE)
target_compile_features(sorvane_config INTERFACE cxx_std_20)
target_compile_options(sorvane_config INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(sorvane_config INTERFACE QT_NO_FOREACH)

# Every executable carries the version text that GetVersion returns and that
# GetFileVersion finds in the file from outside.
function(sorvane_version_stamp target version)
  set(SORVANE_STAMP_VERSION ${version})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_stamp.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_stamp.cpp.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

# Globs keep the layer CMake files out of the way when files are added.
function(sorvane_sources out dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
