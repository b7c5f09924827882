# Libraries shared by several modules, found once. scripts/setup installs each of them.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)

pkg_check_modules(PULSE IMPORTED_TARGET GLOBAL libpulse)
pkg_check_modules(POCKETSPHINX IMPORTED_TARGET GLOBAL pocketsphinx sphinxbase)
# Debian's pocketsphinx.pc names /usr/include/sphinxbase, which the package does not ship (its headers sit
# in the multiarch folder, also listed); CMake refuses a missing include folder, so keep the existing ones.
if(TARGET PkgConfig::POCKETSPHINX)
  get_target_property(_lv_sphinx_dirs PkgConfig::POCKETSPHINX INTERFACE_INCLUDE_DIRECTORIES)
  set(_lv_sphinx_existing)
  foreach(_lv_dir IN LISTS _lv_sphinx_dirs)
    if(EXISTS "${_lv_dir}")
      list(APPEND _lv_sphinx_existing "${_lv_dir}")
    endif()
  endforeach()
  set_target_properties(PkgConfig::POCKETSPHINX PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_lv_sphinx_existing}")
endif()
pkg_check_modules(FFMPEG IMPORTED_TARGET GLOBAL libavformat libavcodec libavutil libswresample)
pkg_check_modules(LIBSECRET IMPORTED_TARGET GLOBAL libsecret-1)
pkg_check_modules(LIBNOTIFY IMPORTED_TARGET GLOBAL libnotify)
pkg_check_modules(LIBICAL IMPORTED_TARGET GLOBAL libical)
# GDBus, for the logind sleep inhibitor held while notes are written.
pkg_check_modules(GIO IMPORTED_TARGET GLOBAL gio-unix-2.0)

if(LUMIVANE_TESTS)
  find_package(GTest REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
if(LUMIVANE_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# The desktop application and its views; domain libraries never link it.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
