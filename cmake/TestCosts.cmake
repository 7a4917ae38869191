# Seconds each long test program takes in a 2-core run (relative figures are what count). ctest
# starts the most expensive tests first only when it knows their cost, and a fresh clone has no
# record of earlier runs: without these, a long test that starts last keeps a 2-core CI run
# waiting for it alone. Refresh from build/Testing/Temporary/CTestCostData.txt of a 2-core run
# when the order changes much.
set(ORVIA_TEST_COSTS
  emfplay_tests 236
  rendercore_dc_tests 226
  orvprint_installed_test 210
  viewer_document_test 204
  drvprefs_test 179
  linkhost_device_tests 154
  faxengine_device_link_test 150
  addrcheck_tests 135
  twscan_scan_tests 130
  panelpages_tests 80
  panelcore_test 80
  devconsole_link_test 63
  rendercore_print_tests 60
  install_tests 50
  telesend_installed_test 45
  viewer_frame_test 49
  watchpick_tests 48
  telesend_frame_test 44
  setupkit_tests 44
  orviacups_print_tests 40
  message_walk_tests 40
  unitlink_process_tests 37
  faxapp_test 35
  lanlink_tests 33
  faxengine_tests 33
  hubstart_tests 26
  devconsole_program_test 26
  sitecfg_tests 24
  capturer_tests 23
  pdf_tests 20
  spool_job_tests 18
  prefsapp_tests 18
  statwatch_window_tests 14
  pushserve_tests 14
  portwatch_tests 14
  setupkit_page_tests 12
  pagesend_tests 12
  mibwire_tests 12
)
