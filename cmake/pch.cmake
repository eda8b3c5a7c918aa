# Precompiled headers. Nearly all the build's time goes to parsing the same Qt headers
# again in every file, so each layer parses them once: the core, the GUI libraries, the
# core tests and the GUI tests each have one header, shared by every target of the layer
# (a header is only shared between targets built with the same flags, so libraries and
# executables cannot share one, nor tests of different folders: the test library names the
# folder in a definition).

# What most files of the core and its tests include.
set(QUORVEX_PCH_CORE
    <QByteArray> <QString> <QStringList> <QList> <QFile> <QFileInfo> <QDir> <QUrl>
    <functional> <memory> <optional> <utility>)

# The widgets and the browser engine, on top of the core's.
set(QUORVEX_PCH_GUI
    ${QUORVEX_PCH_CORE}
    <QObject> <QPointer> <QTimer> <QWidget> <QApplication> <QMainWindow> <QTabWidget>
    <QTabBar> <QLabel> <QPushButton> <QMenu> <QAction> <QLineEdit> <QStatusBar> <QComboBox>
    <QWebEngineView> <QWebEnginePage> <QWebEngineProfile> <QWebEngineSettings>
    <QWebEngineDownloadRequest>)

# Uses the layer's header in target: the first target given a layer makes it, the others
# reuse it.
function(quorvex_precompile target layer)
  if(NOT QUORVEX_PCH)
    return()
  endif()
  set(owner QUORVEX_PCH_OWNER_${layer})
  get_property(made GLOBAL PROPERTY ${owner})
  if(made)
    target_precompile_headers(${target} REUSE_FROM ${made})
  else()
    if(layer MATCHES "^GUI")
      set(headers ${QUORVEX_PCH_GUI})
    else()
      set(headers ${QUORVEX_PCH_CORE})
    endif()
    if(layer MATCHES "TESTS$")
      list(APPEND headers <QTest> <QSignalSpy> <QTemporaryDir>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY ${owner} ${target})
  endif()
endfunction()
