# Installing for other projects and the Debian packages.
#
# The CMake package: find_package(quorvel 1 REQUIRED) and then
# target_link_libraries(app PRIVATE quorvel::ts3). Any 1.x satisfies a request
# for 1. For other build systems, the pkg-config file quorvel.pc.
include(CMakePackageConfigHelpers)

set(QUORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quorvel)

# Packages the exported target needs in the consumer's project too.
# The Remote Apps client's Beast and nlohmann-json are header-only and used
# inside the library only: a consumer needs neither, but Asio's threads.
set(QUORVEL_CONFIG_DEPENDENCIES "find_dependency(Threads)\n")
set(QUORVEL_PC_REQUIRES "")
if(QUORVEL_SSH)
  string(APPEND QUORVEL_CONFIG_DEPENDENCIES "find_dependency(libssh)\n")
  set(QUORVEL_PC_REQUIRES "libssh")
endif()
if(QUORVEL_HTTPS)
  string(APPEND QUORVEL_CONFIG_DEPENDENCIES "find_dependency(OpenSSL)\n")
  string(STRIP "${QUORVEL_PC_REQUIRES} libssl libcrypto" QUORVEL_PC_REQUIRES)
endif()

install(EXPORT quorvelTargets NAMESPACE quorvel:: DESTINATION ${QUORVEL_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/quorvelConfig.cmake.in ${PROJECT_BINARY_DIR}/quorvelConfig.cmake
  INSTALL_DESTINATION ${QUORVEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quorvelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quorvelConfig.cmake ${PROJECT_BINARY_DIR}/quorvelConfigVersion.cmake
  DESTINATION ${QUORVEL_CMAKE_DIR} COMPONENT dev)

# quorvel.pc finds its prefix from its own place, so the installed tree can be
# moved (or installed with "cmake --install --prefix").
set(QUORVEL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QUORVEL_PC_TO_PREFIX /prefix/${QUORVEL_PC_DIR} /prefix)
set(QUORVEL_PC_LIBS_PRIVATE "${CMAKE_THREAD_LIBS_INIT}")
if(WIN32)
  set(QUORVEL_PC_LIBS_PRIVATE "-lws2_32 -lmswsock -liphlpapi ${CMAKE_THREAD_LIBS_INIT}")
endif()
set(QUORVEL_PC_CFLAGS "")
if(BUILD_SHARED_LIBS AND WIN32)
  set(QUORVEL_PC_CFLAGS " -DQUORVEL_SHARED")
endif()
configure_file(cmake/quorvel.pc.in ${PROJECT_BINARY_DIR}/quorvel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvel.pc DESTINATION ${QUORVEL_PC_DIR} COMPONENT dev)

# Debian packages (cpack -G DEB in the build folder): quorvel-nicks, the
# library's headers, static library or link, CMake and pkg-config files
# (libquorvel-dev) and, in a shared build, the shared library (libquorvel3).
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "quorvel")
set(CPACK_PACKAGE_CONTACT "quorvel maintainers <maintainers@quorvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client for the TeamSpeak 3 query protocol")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Where dpkg-shlibdeps finds the shared library that quorvel-nicks links, which
# is in no installed package yet; the dependency on its package comes from the
# component dependencies below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)

set(CPACK_COMPONENTS_ALL dev)
if(BUILD_SHARED_LIBS)
  list(APPEND CPACK_COMPONENTS_ALL lib)
  set(CPACK_COMPONENT_DEV_DEPENDS lib)
endif()
if(QUORVEL_BUILD_APP)
  list(APPEND CPACK_COMPONENTS_ALL nicks)
  if(BUILD_SHARED_LIBS)
    set(CPACK_COMPONENT_NICKS_DEPENDS lib)
  endif()
endif()

set(CPACK_DEBIAN_NICKS_PACKAGE_NAME quorvel-nicks)
set(CPACK_DEBIAN_NICKS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_NICKS_DESCRIPTION
  "quorvel-nicks asks the local TeamSpeak 3 client's ClientQuery interface, or the\nRemote Apps interface of a TeamSpeak 5 or 6 client, for the clients it sees\nand puts their nicknames on the clipboard, one per line.")
set(CPACK_DEBIAN_NICKS_PACKAGE_RECOMMENDS "wl-clipboard | xclip | xsel")

set(CPACK_DEBIAN_LIB_PACKAGE_NAME libquorvel${QUORVEL_SOVERSION})
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_LIB_DESCRIPTION
  "The shared library of quorvel, a blocking C++ client for the ServerQuery and\nClientQuery interfaces of TeamSpeak 3 servers and clients.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libquorvel-dev)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "The headers, library, CMake package (find_package(quorvel)) and pkg-config\nfile of quorvel, a blocking C++20 client for the TeamSpeak 3 query protocol.")
set(QUORVEL_DEV_DEPENDS "")
if(QUORVEL_SSH)
  set(QUORVEL_DEV_DEPENDS "libssh-dev")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${QUORVEL_DEV_DEPENDS}")

include(CPack)
