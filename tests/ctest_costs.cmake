# Included by suite_tests.cmake when ctest reads the tests: the seconds each
# of the longer entries took in a run of tools/test.sh's sanitizer build on
# two cores (the optimised build's for the entries only it has), given to
# ctest as each one's COST. ctest starts the costliest first; without these
# a fresh build directory (CI's), which has no record of an earlier run,
# starts them in the order they are declared, and a minute-long entry
# declared late runs alone on one core at the end while the other idles.
# Only the order matters, so a rough figure does; an entry missing here
# costs nothing and starts after these. Once a build directory has run its
# tests, ctest's own record of their times takes over. A name no build
# declares is passed over.
set(varlo_test_costs
  servers_physics_2d/PixelStackScene 64
  modules_rivoduda/KLParserOperatorScale 43
  e2e/E2EPopups.MenusDialogsTabsPickerGraphAndFileDialogTakeRealInput 42
  e2e/E2ETextTree.TypingUndoDragClipboardAndTreeEditTakeRealInput 29
  tools_method_walk/MethodWalk 28
  e2e/E2EDemo.ScriptedPlayThroughMatchesTheReferencesAndIsHeard 24
  e2e/E2EStreams.LoopSeekAndPauseAsRecorded 22
  servers_physics_2d/HashGrid 19
  e2e/E2EQuietStart.DemoWithoutSoundPrintsOnlyTheGamesLines 17
  drivers_trex/TRex 13
  e2e/E2EReports.ALoadThatFailsNamesTheFileWhoUsedItAndWhy 13
  e2e/E2EWidgets.ClicksTypingAndTheWheelReachTheWidgets 12
  drivers_unix/RemoteFS 11
  main/MainProgram 11
  scene_gui/TextEditTest 11
  modules_rivoduda/KLTokenizerBufferWrite 10
  e2e/E2EDemo.KeysSentToTheWindowPauseResumeAndQuit 9
  e2e/E2EFirstProject.ReadmeSectionRunsAsWritten 9
  modules_rivoduda/KLCompilerRun 9
  e2e/E2EDemo.SelfCheckPassesFromTheFolderAndFromAPack 8
  e2e/E2ESound.ToneReachesPulseAudioAtItsFrequencyAndLevel 8
  e2e/E2EStartup.FirstWordRunsThatProjectAndScene 8
  e2e/E2EVehicle.DrivesAFixedDistanceWithItsWheelsOnTheFloor 8
  platform_x11/OSX11Test 8
  scene_gui/RichTextLabelTest 8
  drivers_gl_context/GLDriverResidency 7
  e2e/E2EDebugger.UnreachableHostRunsWithoutDebugger 7
  e2e/E2EPhysics2D.BodiesDroppedThroughTheServerRestOnTheFloorAfterTheFixedSteps 7
  e2e/E2EPhysics2DNodes.BodiesRestSlideAndCrossAnAreaInTheProgram 7
  e2e/E2EPicking2D.TheAreaUnderThePointerIsEnteredLeftAndClicked 7
  servers_physics/PhysicsServerSWTest 7
  e2e/E2EPhysics3DNodes.BodiesRestSlideCrossAnAreaAndFindAPathInTheProgram 6
  e2e/E2ESoundPlayer2D.HeardAtTheListenerAndPannedAway 6
  e2e/E2ESoundPlayers.SampleThenStreamReachPulseAudio 6
  servers_visual/ShaderParser 6
  core_math/TriangleMesh 5
  drivers_gles2/ShaderCompilerText 5
  e2e/E2EDemoTools.MakeTheCommittedFilesByteForByte 5
  e2e/E2EPicking3D.AClickOnABoxReachesItsInputEvent 5
  e2e/E2ETrackerMusic.AModuleFromAnEventPlayerReachesPulseAudio 5
  main/MainLoopProgram 5
  modules_rivoduda/KLParserFoldDepth 5
  platform_x11/X11Selection 5
  scene_gui/ControlInputTest 5
  scene_gui/LineEditTest 5
  servers_physics_2d/StepFixture 5
  core_io/HTTPClientSoak 4
  e2e/E2ESecondGame.GuideRunsAsWritten 4
  platform_x11/OSX11Window 4
  scene_2d/PhysicsBody2DTest 4
  scene_gui/ButtonTest 4
  scene_gui/ControlLayoutTest 4
  scene_gui/TreeTest 4
  servers_audio/SoakFixture 4
  tools/ClassReference 4
  core_io/JSON 3
  core_io/XMLParser 3
  drivers_openssl/TlsServer 3
  drivers_tundo/TPLoadersDamaged 3
  e2e/E2EDebugger.RemoteHostStepsAndReadsVariables 3
  e2e/E2EDemo.SelfCheckNamesWhatFailed 3
  e2e/E2EFirstProject.SceneMakerRunsWithoutADisplay 3
  e2e/E2ERemoteFS.RunsTheServedProject 3
  e2e/E2EReports.AnErrorOfEveryFramePrintsOnceThenCounts 3
  e2e/E2EStartup.NoProjectStopsStartUp 3
  e2e/E2ETileMapScene.CrateRestsOnTheTilesPathAvoidsTheHoleAndTheFrameMatches 3
  scene_2d/Area2DTest 3
  scene_2d/CollisionObject2DTest 3
  scene_2d/TileMapTest 3
  scene_3d/NavigationTest 3
  scene_3d/PhysicsScenesTest 3
  scene_gui/ControlLifecycleTest 3
  scene_gui/ControlThemeTest 3
  scene_gui/RichTextLayoutTest 3
  scene_gui/TextEditDrawTest 3
  servers_audio/MixerFixture 3
  servers_physics_2d/Physics2DServerSWTest 3
  tools_method_walk/MethodWalkProbeTest 3
  tools_method_walk/MethodWalkRows 3
  core/GlobalsPackFiles 2
  drivers_gles2/CopyProgramTest 2
  e2e/E2EAnimation.PosesMatchTheReferencesInBothFormats 2
  e2e/E2EDebugger.DroppedHostLeavesTheStop 2
  e2e/E2EDemoSmoke.BrokenProjectReportsEachFaultAndChangesNothing 2
  e2e/E2EDemoSmoke.ScriptMainLoopWithASyntaxErrorExitsWithOne 2
  e2e/E2EWindow.ClosingTheWindowEndsTheProgram 2
  modules_rivoduda/KLTokenizerTextBadInput 2
  scene_gui/ControlFocusTest 2
  scene_gui/ControlTooltipTest 2
  scene_gui/FileDialogTest 2
  scene_gui/LabelTest 2
  scene_gui/PopupMenuTest 2
  scene_gui/PopupTest 2
  scene_gui/PopupsDefaultLookPixels 2
  scene_gui/TreeInputTest 2
  scene_gui_pixels/TreePixels 2
  scene_gui_pixels/WidgetsDefaultLookPixels 2
)
list(LENGTH varlo_test_costs varlo_test_cost_count)
math(EXPR varlo_test_cost_last "${varlo_test_cost_count} - 1")
foreach(varlo_test_cost_at RANGE 0 ${varlo_test_cost_last} 2)
  math(EXPR varlo_test_cost_value_at "${varlo_test_cost_at} + 1")
  list(GET varlo_test_costs ${varlo_test_cost_at} varlo_test_cost_name)
  list(GET varlo_test_costs ${varlo_test_cost_value_at} varlo_test_cost_value)
  set_tests_properties("${varlo_test_cost_name}" PROPERTIES COST ${varlo_test_cost_value})
endforeach()
