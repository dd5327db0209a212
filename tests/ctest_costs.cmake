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
  servers_physics_2d/PixelStackScene 82
  modules_rivoduda/KLParserOperatorScale 42
  tools_method_walk/MethodWalk 30
  e2e/E2EStreams.LoopSeekAndPauseAsRecorded 23
  servers_physics_2d/HashGrid 21
  e2e/E2EQuietStart.DemoWithoutSoundPrintsOnlyTheGamesLines 20
  e2e/E2EDemo.ScriptedPlayThroughMatchesTheReferencesAndIsHeard 18
  drivers_pulseaudio/PulseOutput 17
  e2e/E2EReports.ALoadThatFailsNamesTheFileWhoUsedItAndWhy 16
  drivers_openssl/TlsSilentServer 15
  drivers_trex/TRex 15
  drivers_unix/RemoteFS 12
  main/MainProgram 12
  modules_rivoduda/KLTokenizerBufferWrite 12
  platform_x11/OSX11Test 12
  scene_gui/TextEditTest 12
  e2e/E2EStartup.AudioFallsBackAfterOneWaitForAStoppedSoundServer 11
  e2e/E2EDemo.SelfCheckPassesFromTheFolderAndFromAPack 10
  modules_rivoduda/KLCompilerRun 10
  drivers_gles2/ShaderCompilerText 9
  e2e/E2EDemo.KeysSentToTheWindowPauseResumeAndQuit 9
  e2e/E2EFirstProject.ReadmeSectionRunsAsWritten 9
  e2e/E2EStartup.FirstWordRunsThatProjectAndScene 9
  e2e/E2EPhysics2DNodes.BodiesRestSlideAndCrossAnAreaInTheProgram 8
  e2e/E2ESound.ToneReachesPulseAudioAtItsFrequencyAndLevel 8
  e2e/E2EVehicle.DrivesAFixedDistanceWithItsWheelsOnTheFloor 8
  scene_gui/RichTextLabelTest 8
  servers_physics/PhysicsServerSWTest 8
  drivers_gl_context/GLDriverResidency 7
  e2e/E2EDebugger.UnreachableHostRunsWithoutDebugger 7
  e2e/E2EDemoTools.MakeTheCommittedFilesByteForByte 7
  e2e/E2EPhysics2D.BodiesDroppedThroughTheServerRestOnTheFloorAfterTheFixedSteps 7
  e2e/E2EPhysics3DNodes.BodiesRestSlideCrossAnAreaAndFindAPathInTheProgram 7
  e2e/E2EPopups.MenusDialogsTabsPickerGraphAndFileDialogTakeRealInput 7
  e2e/E2ESecondGame.GuideRunsAsWritten 7
  e2e/E2ESoundPlayer2D.HeardAtTheListenerAndPannedAway 7
  e2e/E2ESoundPlayers.SampleThenStreamReachPulseAudio 7
  scene_2d/PhysicsBody2DTest 7
  servers_physics_2d/StepFixture 7
  servers_visual/ShaderParser 7
  e2e/E2ETrackerMusic.AModuleFromAnEventPlayerReachesPulseAudio 6
  main/MainLoopProgram 6
  platform_x11/X11Selection 6
  core_io/HTTPClientSoak 5
  core_math/TriangleMesh 5
  e2e/E2EFirstProject.SceneMakerRunsWithoutADisplay 5
  e2e/E2ERemoteFS.RunsTheServedProject 5
  e2e/E2EStartup.NoProjectStopsStartUp 5
  e2e/E2ETextTree.TypingUndoDragClipboardAndTreeEditTakeRealInput 5
  e2e/E2ETileMapScene.CrateRestsOnTheTilesPathAvoidsTheHoleAndTheFrameMatches 5
  modules_rivoduda/KLParserFoldDepth 5
  platform_x11/OSX11Window 5
  scene_gui/ControlInputTest 5
  scene_gui/ControlLayoutTest 5
  scene_gui/LineEditTest 5
  scene_gui/TreeTest 5
  scene_resources_default_theme_pixels/DefaultThemePixels 5
  servers_audio/SoakFixture 5
  core_io/HTTPClientStalledServer 4
  drivers_tundo/TPLoadersDamaged 4
  e2e/E2EAnimation.PosesMatchTheReferencesInBothFormats 4
  e2e/E2EDemo.SelfCheckNamesWhatFailed 4
  e2e/E2EPicking3D.AClickOnABoxReachesItsInputEvent 4
  e2e/E2EReports.AnErrorOfEveryFramePrintsOnceThenCounts 4
  platform_x11_events/OS_X11EventsTest 4
  scene_2d_pixels/LightPixels 4
  scene_3d/NavigationTest 4
  scene_3d/PhysicsScenesTest 4
  scene_3d_pixels/SpatialPixels 4
  scene_gui/ButtonTest 4
  scene_gui_pixels/TreePixels 4
  scene_gui_pixels/WidgetsDefaultLookPixels 4
  scene_resources_pixels/MeshPixels 4
  tools/ClassReference 4
  tools_method_walk/MethodWalkRows 4
  core_io/JSON 3
  core_io/XMLParser 3
  drivers_dds/DDSLoaderTest 3
  drivers_gles2/CanvasProgramTest 3
  drivers_gles2/CopyProgramTest 3
  drivers_gles2/GLES2CanvasTest 3
  drivers_gles2/GLES2ReloadTest 3
  drivers_png/PngLoader 3
  e2e/E2EDebugger.DroppedHostLeavesTheStop 3
  e2e/E2EDebugger.RemoteHostStepsAndReadsVariables 3
  e2e/E2EDemoSmoke.BrokenProjectReportsEachFaultAndChangesNothing 3
  e2e/E2EPicking2D.TheAreaUnderThePointerIsEnteredLeftAndClicked 3
  e2e/E2ESpatial.ProgramDrawsTheLitScene 3
  e2e/E2EWidgets.ClicksTypingAndTheWheelReachTheWidgets 3
  e2e/E2EWindow.ClosingTheWindowEndsTheProgram 3
  modules_gridmap/GridMapTest 3
  modules_gridmap_pixels/GridMapPixels 3
  scene_2d/Area2DTest 3
  scene_2d/CollisionObject2DTest 3
  scene_2d/TileMapTest 3
  scene_2d_pixels/CameraPixels 3
  scene_2d_pixels/CanvasItemPixels 3
  scene_2d_pixels/Particles2DPixels 3
  scene_animation_pixels/AnimationSkeletonPixels 3
  scene_gui/ControlLifecycleTest 3
  scene_gui/ControlTooltipTest 3
  scene_gui/RichTextLayoutTest 3
  scene_gui/TextEditDrawTest 3
  scene_gui_pixels/ContainerPixels 3
  scene_gui_pixels/LineEditPixels 3
  scene_gui_pixels/RichTextLabelPixels 3
  scene_gui_pixels/TextEditPixels 3
  servers_physics_2d/Physics2DServerSWTest 3
  tools_method_walk/MethodWalkProbeTest 3
  core/GlobalsPackFiles 2
  core_io/FileAccessZipTest 2
  drivers_gles2/GLES2LightingShadowTest 2
  drivers_gles2/GLES2TextureTest 2
  drivers_gles2/MaterialProgramTest 2
  drivers_openssl/TlsServer 2
  e2e/E2EDebugger.ConsoleTakesEveryCommandItsHelpOffers 2
  e2e/E2EDemoSmoke.ScriptMainLoopWithASyntaxErrorExitsWithOne 2
  e2e/E2EReports.BadSettingsLinesNameTheFileAndLine 2
  modules_gridmap/GridMapAreaTest 2
  modules_rivoduda/KLTokenizerTextBadInput 2
  platform_x11/ContextGLTest 2
  platform_x11/X11Wm 2
  scene_3d/VehicleBodyTest 2
  scene_gui/ContainerBoxTest 2
  scene_gui/ControlFocusTest 2
  scene_gui/ControlThemeTest 2
  scene_gui/FileDialogTest 2
  scene_gui/LabelTest 2
  scene_gui/PopupMenuTest 2
  scene_gui/PopupTest 2
  scene_gui/PopupsDefaultLookPixels 2
  scene_gui/TreeDrawTest 2
  scene_gui/TreeInputTest 2
  servers_audio/MixerFixture 2
)
list(LENGTH varlo_test_costs varlo_test_cost_count)
math(EXPR varlo_test_cost_last "${varlo_test_cost_count} - 1")
foreach(varlo_test_cost_at RANGE 0 ${varlo_test_cost_last} 2)
  math(EXPR varlo_test_cost_value_at "${varlo_test_cost_at} + 1")
  list(GET varlo_test_costs ${varlo_test_cost_at} varlo_test_cost_name)
  list(GET varlo_test_costs ${varlo_test_cost_value_at} varlo_test_cost_value)
  set_tests_properties("${varlo_test_cost_name}" PROPERTIES COST ${varlo_test_cost_value})
endforeach()
