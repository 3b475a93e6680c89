# Real kernel modules, for Debian's x86-64 kernel. They go to modules/ in the build tree.

# The conventions of that kernel's code, for C++ that is linked into it.
set(GW_KERNEL_FLAGS
    -O2 -g0 -fno-function-sections -fno-data-sections -Wframe-larger-than=2048
    -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-pie -fno-pic -mcmodel=kernel -mno-red-zone
    -mgeneral-regs-only -fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none
    -mindirect-branch=thunk-extern -mindirect-branch-register -mindirect-branch-cs-prefix
    -mfunction-return=thunk-extern -mharden-sls=all -fno-jump-tables -mpreferred-stack-boundary=3)

# gw_kernel_module(NAME LOGIC glob... BINDING file.c... [USES module])
function(gw_kernel_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" USES "LOGIC;BINDING")
  file(GLOB_RECURSE logic CONFIGURE_DEPENDS ${arg_LOGIC})
  add_library(${name}_logic OBJECT ${logic})
  target_compile_options(${name}_logic PRIVATE ${GW_KERNEL_FLAGS})
  set_target_properties(${name}_logic PROPERTIES EXPORT_COMPILE_COMMANDS OFF)  # clang's tools lack these flags

  set(folder "${PROJECT_BINARY_DIR}/modules")
  set(script "${PROJECT_SOURCE_DIR}/kmod/kernel/linux/build-module")
  file(GLOB_RECURSE headers "${PROJECT_SOURCE_DIR}/kmod/kernel/*.h")
  list(TRANSFORM arg_BINDING PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE inputs)
  list(APPEND inputs $<TARGET_OBJECTS:${name}_logic>)
  if(arg_USES)
    list(APPEND inputs "${folder}/${arg_USES}.symvers")
  endif()

  add_custom_command(OUTPUT "${folder}/${name}.ko" "${folder}/${name}.symvers"
                     COMMAND "${script}" "${folder}/${name}.ko" ${inputs}
                     DEPENDS "${script}" ${inputs} ${headers}
                     COMMENT "Building the kernel module ${name}.ko" COMMAND_EXPAND_LISTS)
  add_custom_target(${name} ALL DEPENDS "${folder}/${name}.ko")
  add_dependencies(${name} ${name}_logic ${arg_USES})
endfunction()
