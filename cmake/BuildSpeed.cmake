# What makes a build from a fresh clone quick without changing what is built:
#  - the gold linker, where the compiler can use it: some eighty programs link
#    the same static libraries and the embedded tools, and gold does each in
#    less than half the time of the default linker;
#  - debug information in files of its own beside each object (.dwo), where
#    the compiler can: the compiler writes it faster and the linker does not
#    copy it into every program. Debuggers read it from there. Not in the
#    sanitizer builds, whose reports read the lines from the programs;
#  - precompiled Qt headers: the Qt headers are most of what each file of the
#    window, the pipeline and the suites parses. Two headers are precompiled
#    once (Qt Core; Qt Widgets) and every target that compiles against Qt
#    reuses the one that matches it;
#  - unity builds of the libraries: their files are compiled a few at a time
#    as one, so what they share (headers, inline code, templates) is compiled
#    once per batch instead of once per file. The suites and programs are one
#    file each and gain nothing.
# vendrel_speed_up_targets, called once at the end of the top-level
# CMakeLists.txt, applies the last two to every target.
# The warnings and the sanitizers are those of every other build: the headers
# are precompiled with the same options, and CMake passes -Winvalid-pch, so
# that a header which cannot be used is a warning (an error in the CI's
# builds) instead of a silently slower build.

include(CheckLinkerFlag)

option(VENDREL_FAST_LINKER "Link with gold where the compiler supports it" ON)
if(VENDREL_FAST_LINKER AND NOT MSVC)
    check_linker_flag(CXX "-fuse-ld=gold" VENDREL_HAVE_GOLD)
    if(VENDREL_HAVE_GOLD)
        add_link_options(-fuse-ld=gold)
    endif()
endif()
add_feature_info(GoldLinker VENDREL_HAVE_GOLD "programs linked with gold (VENDREL_FAST_LINKER)")

option(VENDREL_SPLIT_DEBUG_INFO "Keep debug information in .dwo files beside the objects" ON)
if(VENDREL_SPLIT_DEBUG_INFO AND NOT VENDREL_SANITIZE AND NOT MSVC)
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-gsplit-dwarf VENDREL_HAVE_SPLIT_DWARF)
    if(VENDREL_HAVE_SPLIT_DWARF)
        add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
    endif()
endif()
add_feature_info(SplitDebugInfo VENDREL_HAVE_SPLIT_DWARF "debug information in .dwo files (VENDREL_SPLIT_DEBUG_INFO)")

option(VENDREL_UNITY_BUILD "Compile the files of each library a batch at a time" ON)
add_feature_info(UnityBuild VENDREL_UNITY_BUILD "the libraries compiled in batches of files (VENDREL_UNITY_BUILD)")

# clang refuses a precompiled header made with other macros instead of
# falling back to the header; the fuzzing build (clang) goes without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(_vendrel_pch_default ON)
else()
    set(_vendrel_pch_default OFF)
endif()
option(VENDREL_PRECOMPILED_HEADERS "Precompile the Qt headers once for every target" ${_vendrel_pch_default})
add_feature_info(PrecompiledHeaders VENDREL_PRECOMPILED_HEADERS "Qt headers precompiled once and shared by every target")

if(VENDREL_PRECOMPILED_HEADERS)
    # The headers most files include; a header missing here costs only time.
    set(_vendrel_pch_core_headers
        <QByteArray> <QCoreApplication> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QObject>
        <QProcess> <QRegularExpression> <QStandardPaths> <QString> <QStringList> <QTemporaryDir>
        <QTimer>
        <algorithm> <cstdint> <functional> <map> <memory> <optional> <span> <stdexcept> <string>
        <string_view> <vector>)
    set(_vendrel_pch_widgets_headers ${_vendrel_pch_core_headers}
        <QAction> <QApplication> <QClipboard> <QLabel> <QMenu> <QMimeData> <QPlainTextEdit>
        <QPushButton> <QRadioButton> <QScrollBar> <QTextBlock> <QTextDocument> <QWidget>)

    # The targets whose precompiled header the others reuse: the same options
    # as their users, and no Qt module that a user may lack (a QT_*_LIB macro
    # defined for the header must be defined for each file that uses it).
    set(_vendrel_pch_source ${PROJECT_BINARY_DIR}/generated/precompiled_headers.cpp)
    file(WRITE ${_vendrel_pch_source} "// Compiled only for its precompiled header.\n")
    add_library(vendrel_pch_core OBJECT ${_vendrel_pch_source})
    target_link_libraries(vendrel_pch_core PRIVATE Qt6::Core)
    target_precompile_headers(vendrel_pch_core PRIVATE ${_vendrel_pch_core_headers})
    add_library(vendrel_pch_widgets OBJECT ${_vendrel_pch_source})
    target_link_libraries(vendrel_pch_widgets PRIVATE Qt6::Widgets)
    target_precompile_headers(vendrel_pch_widgets PRIVATE ${_vendrel_pch_widgets_headers})
    set_target_properties(vendrel_pch_core vendrel_pch_widgets PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endif()

# "Widgets", "Core" or "" in `out`: the Qt modules whose headers `target`
# compiles with, from what it links and what those pass on to their users.
function(_vendrel_qt_usage target out)
    get_target_property(queue ${target} LINK_LIBRARIES)
    set(seen "")
    set(usage "")
    while(queue)
        list(POP_FRONT queue item)
        # A link-only dependency passes on no headers.
        if(NOT item OR item MATCHES "^\\$<LINK_ONLY:" OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${item})
        if(item STREQUAL "Qt6::Widgets")
            set(usage Widgets)
            break()
        elseif(item MATCHES "^Qt6::")
            set(usage Core)
        elseif(TARGET ${item})
            get_target_property(imported ${item} IMPORTED)
            get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
            if(NOT imported AND passed)
                list(APPEND queue ${passed})
            endif()
        endif()
    endwhile()
    set(${out} ${usage} PARENT_SCOPE)
endfunction()

# Every target defined in `directory` and below.
function(_vendrel_targets_below directory out)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        _vendrel_targets_below(${subdirectory} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every library a unity build, and every target of the project that
# compiles against Qt the matching precompiled header. A program's generated
# moc file gets none: its test classes are moc'ed into the test's own file, so
# that one is all but empty, and reading the header would cost more than it
# saves.
function(vendrel_speed_up_targets)
    _vendrel_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$"
           OR target MATCHES "^vendrel_pch_")
            continue()
        endif()
        if(VENDREL_UNITY_BUILD AND type STREQUAL "STATIC_LIBRARY")
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
        endif()
        if(NOT VENDREL_PRECOMPILED_HEADERS)
            continue()
        endif()
        _vendrel_qt_usage(${target} usage)
        if(usage STREQUAL "Widgets")
            target_precompile_headers(${target} REUSE_FROM vendrel_pch_widgets)
        elseif(usage STREQUAL "Core")
            target_precompile_headers(${target} REUSE_FROM vendrel_pch_core)
        else()
            continue()
        endif()
        get_target_property(automoc ${target} AUTOMOC)
        if(type STREQUAL "EXECUTABLE" AND automoc)
            get_target_property(binary_dir ${target} BINARY_DIR)
            set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()
