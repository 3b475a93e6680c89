# Cross build for the board's kind of processor. ./gateway unpacks the ARM libraries into build/armel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

get_filename_component(GW_ARM_LIBRARIES "${CMAKE_CURRENT_LIST_DIR}/../build/armel/usr" ABSOLUTE)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    "${GW_ARM_LIBRARIES}/include" "${GW_ARM_LIBRARIES}/include/arm-linux-gnueabi")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${GW_ARM_LIBRARIES}/lib/arm-linux-gnueabi")
set(CMAKE_CXX_STANDARD_LIBRARIES "-latomic")
