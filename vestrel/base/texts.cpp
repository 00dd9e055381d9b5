/*
 * Turns a text's number into the words the program shows, in the loaded language or else in
 * built-in English. The English texts stand in a fixed array of 1300 entries, where the position
 * is the number. defaultTexts() converts that array once into a list that never changes, and
 * textTable, which starts as a copy of it, is the table a loaded language replaces. text() looks
 * in textTable first and in the English list second, so a short or partly translated language
 * still gives a text wherever English has one. Entries therefore keep their index for good: moving
 * one would give its number another meaning in every language.
 */
#include "base/texts.h"

#include <iterator>

namespace vestrel {

namespace {

// The built-in English texts. Trailing blanks are part of the texts (13, 61, 219-225,
// 232); 133-136 and 259-299 are empty. From 300 on the table grows by feature, each
// in its own block so that unrelated additions never touch the same lines:
//   300-329 board safety (flashing, re-entry, stale values), 330-359 installation and
//   command line, 360-399 graphs and the live chart, 400-409 the proxy and long runs,
//   410-469 the parameter safety net, 470-519 the link's state and reconnecting,
//   520-539 fixes of recording, journal and comparison, 540-599 firmware backups and
//   the image library, 600-699 the service visit and its report, 700-779 findings in
//   recordings, following and comparing them, 780-819 the command-line tool,
//   820-829 values that are not current, 830-839 the firmware update's rollback,
//   860-879 output limits, factory marks and the key sheet, 880-889 network serial
//   servers, 890-899 the stoves' history, 900-939 the STOVES page (search, timeline,
//   differences, the records' actions), 940-979 the stoves'
//   history as the program works, 980-1009 reasons and going back, 1010-1019 the key
//   sheet in the visit and output limits on the command line, 1020-1099 text size,
//   contrast and the keyboard, 1100-1199 pages that explain themselves, 1200-1219
//   languages; 840-859 and 1220-1299 free. Unused entries stay empty.
const char* const builtIn[1300] = {
    "Elapsed time", // 0
    "Setup", // 1
    "Test HW", // 2
    "Parameters", // 3
    "Debug", // 4
    "Delta Temperature Control", // 5
    "Delta Temperature Control (OFF)", // 6
    "Attempts ignition", // 7
    "Reignition from blackout", // 8
    "Enable fuel correction", // 9
    "Delta water temperature control", // 10
    "Time lamp", // 11
    "Enable depressimeter", // 12
    "Enable pellet thermostat ", // 13
    "Enable external thermostat", // 14
    "Activate room fan", // 15
    "Enable puffer", // 16
    "Enable SMS Modem", // 17
    "Enable cochlea brake", // 18
    "Time ON Pump(puffer)", // 19
    "Enable channel 1 and 2", // 20
    "The program will be closed to activate the brand new changes", // 21
    "Repeat", // 22
    "Operation failed!", // 23
    "Operation completed successfully!", // 24
    "Erasing memory areas in progress", // 25
    "Firmware update in progress", // 26
    "Impossible to read file", // 27
    "BEFORE pressing OK", // 28
    "To continue the operation selected", // 29
    "Reset parameters", // 30
    "FW Update", // 31
    "Operation failed: retry", // 32
    "Date", // 33
    "Stop", // 34
    "Record", // 35
    "Gap", // 36
    "Channel 1", // 37
    "Channel 2", // 38
    "Probe channel 1", // 39
    "Parameter Name", // 40
    "Value", // 41
    "Unit", // 42
    "Minimum", // 43
    "Massimo", // 44
    "Show", // 45
    "Set", // 46
    "Language", // 47
    "Baud Rate", // 48
    "Graphics", // 49
    "Esc", // 50
    "DELAY [ms]", // 51
    "Inputs", // 52
    "Releases", // 53
    "RPM", // 54
    "General Parameters", // 55
    "Technical Parameters", // 56
    "Times", // 57
    "Off", // 58
    "Enabled", // 59
    "Enter a value for", // 60
    "Enter a correct value for ", // 61
    "Error opening serial", // 62
    "Cycles", // 63
    "Executing parameters read", // 64
    "Executing parameters write", // 65
    "Non-response error", // 66
    "Environment Ntc probe", // 67
    "Probe TK smokes", // 68
    "Potentiometer Input", // 69
    "Resistance", // 70
    "Smokes Extractor", // 71
    "Cochlea motor", // 72
    "Fan Environment", // 73
    "Led", // 74
    "Stores data on the board", // 75
    "View all", // 76
    "Set all", // 77
    "Parameter properly set", // 78
    "Parameter set", // 79
    "Parameters", // 80
    "General Parameter", // 81
    "Technical Parameter", // 82
    "Wrong", // 83
    "Storage successed", // 84
    "Writing error of parameter", // 85
    "In file", // 86
    "Save to file", // 87
    "Load from file", // 88
    "Select a file to open", // 89
    "Files", // 90
    "Save as", // 91
    "File writing error", // 92
    "Impossible to write to file", // 93
    "File writing", // 94
    "Successed", // 95
    "Model", // 96
    "FW Version", // 97
    "Revision", // 98
    "One or more parameters are not correctly set", // 99
    "The selected file is not compatible with the board connected", // 100
    "Administrator Panel", // 101
    "Authentication", // 102
    "Enabled, reboot the board", // 103
    "Caution!", // 104
    "Check blackout alarm", // 105
    "Manual Fuel Load", // 106
    "Executing Stove Calibration", // 107
    "Stove Off", // 108
    "Stove On Cooling", // 109
    "Resistance Ignition", // 110
    "Fuel Load", // 111
    "Flame Stabilization", // 112
    "Stove On", // 113
    "Stove Cleaning", // 114
    "Stove Power Off", // 115
    "Stove Cleaning Power Off", // 116
    "Stove On (modulation)", // 117
    "Stove in Standby", // 118
    "Stove in TEST", // 119
    "Stove On (maximum efficiency)", // 120
    "Automatic", // 121
    "Smoke Temperature", // 122
    "Air Temperature", // 123
    "Power", // 124
    "Environment Fan Speed", // 125
    "Smoke Extractor Speed", // 126
    "Cochlea ON time", // 127
    "Potenziometer", // 128
    "Stove Automa Status", // 129
    "Encoder Set", // 130
    "Encoder Current", // 131
    "Fuel Correction", // 132
    "", // 133
    "", // 134
    "", // 135
    "", // 136
    "Water probe", // 137
    "Depressimetro", // 138
    "Pellet thermostat", // 139
    "External thermostat", // 140
    "Fluxstate", // 141
    "Heat thermostat", // 142
    "Heating pump", // 143
    "Sanitary pump", // 144
    "Free", // 145
    "Hours", // 146
    "Communication error with the board", // 147
    "Make sure", // 148
    "The card is powered", // 149
    "The board is connected", // 150
    "To disable the technical parameter", // 151
    "Research stove model in progress", // 152
    "Initialization software components in progress", // 153
    "Adapter Configuration for Test Hardware", // 154
    "Adapter Configuration for Debug", // 155
    "Enabling the selected parameter can no longer communicate with the board.", // 156
    "To disable it use the display. Continue anyway?", // 157
    "The selected file has been modified by another program and is not compatible with", // 158
    "Do you want to quit?", // 159
    "Maximum ignition time", // 160
    "Time flame stabilization", // 161
    "Duration elapsed between cleanings", // 162
    "Duration of burner cleaning", // 163
    "Alarms delay", // 164
    "Minimum starting temperature", // 165
    "Max temp. threshold heat exchanger", // 166
    "Threshold temperature shutdown", // 167
    "Min temp. threshold heat exchanger", // 168
    "Fuel manual load time", // 169
    "Enabling Encoder", // 170
    "Max encoder smoke extractor (X 100)", // 171
    "Operation smoke extractor (off)", // 172
    "Ignition resistance (before loading)", // 173
    "Cochlea cycles number for power raising", // 174
    "Total cochlea time", // 175
    "Cochlea ON time (load)", // 176
    "Cochlea ON time (boot)", // 177
    "Cochlea ON time (cleaning burner)", // 178
    "Cochlea ON time (work power 1)", // 179
    "Cochlea ON time (work power 2)", // 180
    "Cochlea ON time (work power 3)", // 181
    "Cochlea ON time (work power 4)", // 182
    "Cochlea ON time (work power 5)", // 183
    "Smoke depressure (boot)", // 184
    "Smoke depressure (startup)", // 185
    "Smoke depressure (cleaning burner)", // 186
    "Smoke depressure (power 1)", // 187
    "Smoke depressure (power 2)", // 188
    "Smoke depressure (power 3)", // 189
    "Smoke depressure (power 4)", // 190
    "Smoke depressure (power 5)", // 191
    "Speed fan environment (power 1)", // 192
    "Speed fan environment (power 2)", // 193
    "Speed fan environment (power 3)", // 194
    "Speed fan environment (power 4)", // 195
    "Speed fan environment (power 5)", // 196
    "Mode off stove", // 197
    "Antifreeze temperature water", // 198
    "Minimum water temperature", // 199
    "Maximum water temperature", // 200
    "Minimum water pressure", // 201
    "Maximum water pressure", // 202
    "Delay of critical alerts", // 203
    "Operation Service (X 1000)", // 204
    "Mode fan power", // 205
    "Operation mode channel 1", // 206
    "Operation mode channel 2", // 207
    "Minimum channelized speed", // 208
    "Maximum channelized speed", // 209
    "Extractor rounds -4", // 210
    "Extractor rounds -3", // 211
    "Extractor rounds -2", // 212
    "Extractor rounds -1", // 213
    "Extractor rounds +1", // 214
    "Extractor rounds +2", // 215
    "Extractor rounds +3", // 216
    "Extractor rounds +4", // 217
    "Cochlea ON time -4", // 218
    "Cochlea ON time -3  ", // 219
    "Cochlea ON time -2  ", // 220
    "Cochlea ON time -1  ", // 221
    "Cochlea ON time +1  ", // 222
    "Cochlea ON time +2  ", // 223
    "Cochlea ON time +3  ", // 224
    "Cochlea ON time +4  ", // 225
    "The system is unable to communicate with the board. Be sure to put the same in BootLoader mode", // 226
    "Bank", // 227
    "Admin", // 228
    "Be sure to put the board in BootLoader mode", // 229
    "Select a board model", // 230
    "Smoke depressure (safe cochlea)", // 231
    "Management extractor mode ", // 232
    "Huba", // 233
    "Smoke temp. cochlea corr. (power 1)", // 234
    "Smoke temp. cochlea corr. (power 2)", // 235
    "Smoke temp. cochlea corr. (power 3)", // 236
    "Smoke temp. cochlea corr. (power 4)", // 237
    "Smoke temp. cochlea corr. (power 5)", // 238
    "Enable smoke temp. cochlea corr.", // 239
    "End fuel alarm", // 240
    "Smoke sensor alarm", // 241
    "Environment probe alarm", // 242
    "Ignition Failure Alarm", // 243
    "Blackout alarm", // 244
    "Encoder alarm", // 245
    "Electric alarm", // 246
    "Huba Set", // 247
    "Instantaneous pressure", // 248
    "Average pressure", // 249
    "Huba alarm", // 250
    "Alarms", // 251
    "Data recording will be interrupted.", // 252
    "Do you want to continue?", // 253
    "Graphs display", // 254
    "Graphs to hide", // 255
    "Fan mode", // 256
    "Writing error counter", // 257
    "Unwritten bytes counter", // 258
    "", // 259
    "", // 260
    "", // 261
    "", // 262
    "", // 263
    "", // 264
    "", // 265
    "", // 266
    "", // 267
    "", // 268
    "", // 269
    "", // 270
    "", // 271
    "", // 272
    "", // 273
    "", // 274
    "", // 275
    "", // 276
    "", // 277
    "", // 278
    "", // 279
    "", // 280
    "", // 281
    "", // 282
    "", // 283
    "", // 284
    "", // 285
    "", // 286
    "", // 287
    "", // 288
    "", // 289
    "", // 290
    "", // 291
    "", // 292
    "", // 293
    "", // 294
    "", // 295
    "", // 296
    "", // 297
    "", // 298
    "", // 299
    "Records read back different: %1, the first at address %2", // 300
    "", // 301
    "", // 302
    "", // 303
    "", // 304
    "", // 305
    "", // 306
    "", // 307
    "", // 308
    "", // 309
    "", // 310
    "", // 311
    "", // 312
    "", // 313
    "", // 314
    "", // 315
    "", // 316
    "", // 317
    "", // 318
    "", // 319
    "", // 320
    "", // 321
    "", // 322
    "", // 323
    "", // 324
    "", // 325
    "", // 326
    "", // 327
    "", // 328
    "", // 329
    "The folder %1 could not be prepared (%2). Parameter files, recordings and firmware images are proposed in %3.", // 330
    "No language file was found in %1: the built-in English texts are used.", // 331
    "The recording %1 does not exist.", // 332
    "%1 exists but you may not open it: ask for read and write access to it.", // 333
    "%1 exists but you may not open it: join the group \"%2\" (sudo usermod -aG %2 $USER) and log in again.", // 334
    "%1 exists but you may not open it: you are in the group \"%2\" since your last log-in: log out and in again.", // 335
    "", // 336
    "", // 337
    "", // 338
    "", // 339
    "", // 340
    "", // 341
    "", // 342
    "", // 343
    "", // 344
    "", // 345
    "", // 346
    "", // 347
    "", // 348
    "", // 349
    "", // 350
    "", // 351
    "", // 352
    "", // 353
    "", // 354
    "", // 355
    "", // 356
    "", // 357
    "", // 358
    "", // 359
    "%1: only the first %2 lines are shown. The file holds more values than the graphs can take (%3 million).", // 360
    "Time", // 361
    "On", // 362
    "Off", // 363
    "Nothing recorded here", // 364
    "Click: pin the cursor (two pins compare). Left/right: move the last pin by one sample", // 365
    "Export", // 366
    "Picture (PNG)", // 367
    "Drawing (SVG)", // 368
    "Document (PDF)", // 369
    "Recording of the visible time (CSV)", // 370
    "Cannot write the file %1.", // 371
    "The visible time holds no recorded line.", // 372
    "Live chart of the last ten minutes: click a value to show or hide it here", // 373
    "Pause chart", // 374
    "Resume chart", // 375
    "", // 376
    "", // 377
    "", // 378
    "", // 379
    "", // 380
    "", // 381
    "", // 382
    "", // 383
    "", // 384
    "", // 385
    "", // 386
    "", // 387
    "", // 388
    "", // 389
    "", // 390
    "", // 391
    "", // 392
    "", // 393
    "", // 394
    "", // 395
    "", // 396
    "", // 397
    "", // 398
    "", // 399
    "", // 400
    "", // 401
    "", // 402
    "", // 403
    "", // 404
    "", // 405
    "", // 406
    "", // 407
    "", // 408
    "", // 409
    "History", // 410
    "Compare", // 411
    "Search a parameter", // 412
    "Change history", // 413
    "Filter by parameter name", // 414
    "Time", // 415
    "Action", // 416
    "", // 417
    "Name", // 418
    "Before", // 419
    "Written", // 420
    "Result", // 421
    "", // 422
    "", // 423
    "Save the board's parameters to a backup file first?", // 424
    "Reading the board's parameters for the backup", // 425
    "Backup saved:", // 426
    "Backup incomplete, nothing was saved. These parameters could not be read:", // 427
    "The board does not answer: no backup was saved.", // 428
    "The backup could not be saved:", // 429
    "Go on without a backup?", // 430
    "Backup stopped: nothing was saved.", // 431
    "The change journal cannot be written:", // 432
    "The board has been written, but this change is missing from the journal.", // 433
    "Compare with a file", // 434
    "Reading the board's parameters for the comparison", // 435
    "Key", // 436
    "Unit", // 437
    "On page", // 438
    "", // 439
    "Take the file's values", // 440
    "Write the differences", // 441
    "Close", // 442
    "Differences: %1", // 443
    "not read", // 444
    "Lines of the file that give no value: %1", // 445
    "Writing the differences", // 446
    "Differences written", // 447
    "Single bit", // 448
    "No changes recorded", // 449
    "written", // 450
    "failed", // 451
    "stopped", // 452
    "Factory parameters", // 453
    "Firmware update request", // 454
    "This is no parameter file (too large, or not a plain file):", // 455
    "Only differences", // 456
    "No board: open the parameter pages of this model without a board (nothing is sent)", // 457
    "", // 458
    "Offline", // 459
    "", // 460
    "", // 461
    "", // 462
    "", // 463
    "", // 464
    "", // 465
    "", // 466
    "", // 467
    "", // 468
    "", // 469
    "live, last answer %1", // 470
    "no answer since %1", // 471
    "disconnected, waiting for the board", // 472
    "another board on the port (%1): nothing is sent to it", // 473
    "Another board answers on the port: %1. The pages were working with %2. Nothing has been sent to it. Back to the home page.", // 474
    "%1 (not present)", // 475
    "this adapter: %1", // 476
    "%1 is held by %2 (process %3): close that program first.", // 477
    "ModemManager is running and may send AT commands to %1, which garble the bootloader's exchange: tell it to leave the adapter alone with a udev rule setting ENV{ID_MM_DEVICE_IGNORE}=\"1\", or stop it (sudo systemctl stop ModemManager).", // 478
    "brltty is running and claims USB serial adapters such as %1: remove it if no braille display is used (sudo apt remove brltty).", // 479
    "Before the update, the port needs attention (below). Go on anyway?", // 480
    "The link to the board was lost: %1 of %2 parameters read, the others were not read.", // 481
    "The link to the board was lost: %1 of %2 values written, the others were not written and nothing was stored on the board.", // 482
    "The link to the board was lost during the update: the board stays in its bootloader. Start the update again once the board is back: it is found there and can be flashed.", // 483
    "The link to the board was lost: nothing more was sent to it.", // 484
    "The board answers from its bootloader: the last update was not finished. It can be flashed now.", // 485
    "The board on the port is a %1 board, and the pages of this session were made for a %2 board: nothing has been sent to it. Start Vestrel again to work with it.", // 486
    "", // 487
    "", // 488
    "", // 489
    "", // 490
    "", // 491
    "", // 492
    "", // 493
    "", // 494
    "", // 495
    "", // 496
    "", // 497
    "", // 498
    "", // 499
    "", // 500
    "", // 501
    "", // 502
    "", // 503
    "", // 504
    "", // 505
    "", // 506
    "", // 507
    "", // 508
    "", // 509
    "", // 510
    "", // 511
    "", // 512
    "", // 513
    "", // 514
    "", // 515
    "", // 516
    "", // 517
    "", // 518
    "", // 519
    "%1 (board)", // 520
    "The page holds values that are not the board's (loaded from a file or typed): write them with Set all, or read the board with View all before writing the differences.", // 521
    "Only the newest lines are shown: the journal is longer than %1 MB.", // 522
    "", // 523
    "", // 524
    "", // 525
    "", // 526
    "", // 527
    "", // 528
    "", // 529
    "", // 530
    "", // 531
    "", // 532
    "", // 533
    "", // 534
    "", // 535
    "", // 536
    "", // 537
    "", // 538
    "", // 539
    "Save the firmware now on the board (%1 to %2) to a backup file before it is erased?", // 540
    "Reading the board's firmware for the backup", // 541
    "The board stopped answering at address %1: no backup was saved.", // 542
    "Backup stopped: nothing was saved.", // 543
    "The backup could not be saved:", // 544
    "Go on without a backup? Nothing has been erased yet.", // 545
    "The firmware that was on the board before this update is saved in %1.", // 546
    "Lines %1 and %2 write the same flash addresses (from %3): the image cannot be written.", // 547
    "%1 records lie wholly or partly at or beyond %2, where nothing is read back after writing: they would be written without a check. Write the image anyway?", // 548
    "The image writes nothing at %1 to %2, where the bootloader of the configuration \"%3\" answers: it is likely made for another configuration. Write it anyway?", // 549
    "This image is a backup of a board with the configuration \"%1\", and \"%2\" is chosen. Write it anyway?", // 550
    "Flash the backup taken before this update", // 551
    "Firmware images in %1 and %2", // 552
    "File", // 553
    "Size", // 554
    "Data bytes", // 555
    "Addresses", // 556
    "CRC-32", // 557
    "Date", // 558
    "Configuration", // 559
    "Model", // 560
    "Firmware", // 561
    "Revision", // 562
    "Other file...", // 563
    "Not an image: %1", // 564
    "Reading the library: %1 files", // 565
    "the file cannot be read", // 566
    "too large for a firmware image", // 567
    "no header line S0030000FC", // 568
    "no end line S804000000FB", // 569
    "no data to write", // 570
    "line %1: a broken record", // 571
    "", // 572
    "", // 573
    "", // 574
    "", // 575
    "", // 576
    "", // 577
    "", // 578
    "", // 579
    "", // 580
    "", // 581
    "", // 582
    "", // 583
    "", // 584
    "", // 585
    "", // 586
    "", // 587
    "", // 588
    "", // 589
    "", // 590
    "", // 591
    "", // 592
    "", // 593
    "", // 594
    "", // 595
    "", // 596
    "", // 597
    "", // 598
    "", // 599
    "Service", // 600
    "Visit details", // 601
    "Board", // 602
    "Status snapshot", // 603
    "Hardware check", // 604
    "Parameters", // 605
    "Run check", // 606
    "Finish", // 607
    "to do", // 608
    "done", // 609
    "skipped", // 610
    "Works", // 611
    "Does not work", // 612
    "Not checked", // 613
    "Back", // 614
    "Next", // 615
    "Skip", // 616
    "Why is this step left out?", // 617
    "Give the reason for leaving this step out.", // 618
    "Customer or site", // 619
    "Stove serial number", // 620
    "Technician", // 621
    "Reason for the visit", // 622
    "The board has not been identified.", // 623
    "No backup of the parameters has been saved.", // 624
    "Not every status group and input has been read.", // 625
    "The automatic test has not run to its end with every command confirmed by the board.", // 626
    "The run check has not recorded for its whole time.", // 627
    "The report has not been made.", // 628
    "Identify the board and back up its parameters", // 629
    "Parameter backup", // 630
    "Read the status", // 631
    "not read", // 632
    "Run the automatic test", // 633
    "Output", // 634
    "Result", // 635
    "Confirmed by the board", // 636
    "Compare with a file", // 637
    "Open the parameters page", // 638
    "Parameters written during the visit", // 639
    "Length of the run check (minutes)", // 640
    "Start the run check", // 641
    "Remarks", // 642
    "Make the report", // 643
    "Open the report", // 644
    "Open the reports folder", // 645
    "A visit started on %1 is not finished. Continue it?", // 646
    "The draft of the visit could not be saved:", // 647
    "The draft of an earlier visit could not be read (%1). It has been kept as %2.", // 648
    "The report could not be saved:", // 649
    "Service visit report", // 650
    "Visit", // 651
    "Started", // 652
    "Report made", // 653
    "Steps", // 654
    "Step", // 655
    "State", // 656
    "Reason or problem", // 657
    "Firmware", // 658
    "Value", // 659
    "Time", // 660
    "Name", // 661
    "Key", // 662
    "Before", // 663
    "After", // 664
    "Minimum", // 665
    "Maximum", // 666
    "Page %1 of %2", // 667
    "The board answering now (%1) is not the board of this visit (%2). The steps that need the board can only be done with the visit's board. They can be left out with a reason.", // 668
    "The board did not answer:", // 669
    "No parameter was written during the visit.", // 670
    "Steps still to do: %1. Do them, or leave them out with a reason.", // 671
    "Report saved:", // 672
    "on", // 673
    "off", // 674
    "The run check ended before its time:", // 675
    "Recording: %1 of %2", // 676
    "Alarm", // 677
    "none", // 678
    "Reference file", // 679
    "Recording file", // 680
    "Temperature", // 681
    "The board stopped answering during the run check.", // 682
    "Stove state", // 683
    "status groups not read: %1", // 684
    "inputs not read: %1", // 685
    "Commands not confirmed by the board: %1 of %2.", // 686
    "The board is in test mode while this step is shown. Leaving the step ends it.", // 687
    "Identify the visit's board first, in the Board step.", // 688
    "Length", // 689
    "Identified", // 690
    "The run check was stopped.", // 691
    "The recording could not be started.", // 692
    "Steps left out", // 693
    "A new visit", // 694
    "The report is made from what the visit found. The steps left out are listed with their reasons.", // 695
    "", // 696
    "", // 697
    "", // 698
    "", // 699
    "Findings", // 700
    "Summary", // 701
    "Events", // 702
    "Part %1: %2 to %3, %4", // 703
    "%1 gaps within it, %2 without lines", // 704
    "Time per state", // 705
    "unknown", // 706
    "no state recorded", // 707
    "Ignitions: %1 (lit %2, alarm %3, power-off %4, other %5, unfinished %6)", // 708
    "lit after %1", // 709
    "alarm after %1", // 710
    "power-off after %1", // 711
    "%1 after %2", // 712
    "unfinished after %1", // 713
    "Alarms: %1", // 714
    "Values (minimum / maximum / mean)", // 715
    "while on", // 716
    "Gaps: %1, %2 without lines", // 717
    "Could not read the state of %1 lines: %2", // 718
    "The time stamps go back %1 times, each place is shown as a gap.", // 719
    "Part %1 starts", // 720
    "State: %1", // 721
    "Ignition: %1", // 722
    "Alarm: %1", // 723
    "Gap of %1", // 724
    "Time goes back by %1", // 725
    "%1 above %2 for %3", // 726
    "Event", // 727
    "Lasted", // 728
    "Copy summary", // 729
    "Save summary as CSV...", // 730
    "Save events as CSV...", // 731
    "Limit", // 732
    "Set", // 733
    "Clear", // 734
    "Follow the file as it grows", // 735
    "The file was replaced or shortened: read again from its start.", // 736
    "The file %1 is gone, what was read stays shown.", // 737
    "Compare with...", // 738
    "Align at the starts", // 739
    "Align at the first ignitions", // 740
    "Align at the chosen event", // 741
    "Remove comparison", // 742
    "Compared with %1 (dashed), shifted by %2", // 743
    "The other recording is of model %1: compared only where both have the column (not: %2).", // 744
    "One of the recordings has no ignition: aligned at the starts.", // 745
    "Click a value box above to add it to the chart", // 746
    "Part", // 747
    "What", // 748
    "Name", // 749
    "From", // 750
    "To", // 751
    "Seconds", // 752
    "Minimum", // 753
    "Maximum", // 754
    "Mean", // 755
    "Count", // 756
    "state", // 757
    "ignition", // 758
    "alarm", // 759
    "gap", // 760
    "values", // 761
    "values while on", // 762
    "Line", // 763
    "Cannot read the other recording %1.", // 764
    "other", // 765
    "Stove state", // 766
    "No event chosen in the list: aligned at the starts.", // 767
    "All %1 parts: %2 to %3, %4 with lines", // 768
    "... and %1 more (all of them in the events list and the CSV)", // 769
    "", // 770
    "", // 771
    "", // 772
    "", // 773
    "", // 774
    "", // 775
    "", // 776
    "", // 777
    "", // 778
    "", // 779
    "", // 780
    "", // 781
    "", // 782
    "", // 783
    "", // 784
    "", // 785
    "", // 786
    "", // 787
    "", // 788
    "", // 789
    "", // 790
    "", // 791
    "", // 792
    "", // 793
    "", // 794
    "", // 795
    "", // 796
    "", // 797
    "", // 798
    "", // 799
    "", // 800
    "", // 801
    "", // 802
    "", // 803
    "", // 804
    "", // 805
    "", // 806
    "", // 807
    "", // 808
    "", // 809
    "", // 810
    "", // 811
    "", // 812
    "", // 813
    "", // 814
    "", // 815
    "", // 816
    "", // 817
    "", // 818
    "", // 819
    "not current", // 820
    "", // 821
    "", // 822
    "", // 823
    "", // 824
    "", // 825
    "", // 826
    "", // 827
    "", // 828
    "", // 829
    "Flash the backup %1 taken on %2", // 830
    "", // 831
    "", // 832
    "", // 833
    "", // 834
    "", // 835
    "", // 836
    "", // 837
    "", // 838
    "", // 839
    "", // 840
    "", // 841
    "", // 842
    "", // 843
    "", // 844
    "", // 845
    "", // 846
    "", // 847
    "", // 848
    "", // 849
    "", // 850
    "", // 851
    "", // 852
    "", // 853
    "", // 854
    "", // 855
    "", // 856
    "", // 857
    "", // 858
    "", // 859
    "Test mode: outputs under manual control", // 860
    "All off", // 861
    "Switch every output off at once (Esc)", // 862
    "%1 switched off: it reached its limit of %2 s in test mode", // 863
    "Time left before it is switched off (limit %1 s)", // 864
    "Every output switched off", // 865
    "Differs from factory: %1", // 866
    "Show only the rows whose value differs from the factory value", // 867
    "Factory value: %1", // 868
    "Put the factory value in the box (Ctrl+R)", // 869
    "Factory value of one row", // 870
    "Factory value of one bit", // 871
    "Key parameters", // 872
    "Show only the rows pinned to the key parameters sheet", // 873
    "Pin to the key parameters", // 874
    "Unpin from the key parameters", // 875
    "Kept but not rows of this model: %1", // 876
    "", // 877
    "", // 878
    "", // 879
    "network serial server", // 880
    "SERVER", // 881
    "%1 (through %2)", // 882
    "Name or address of the network serial server (ser2net, fxproxy --rfc2217) and its TCP port", // 883
    "", // 884
    "", // 885
    "", // 886
    "", // 887
    "", // 888
    "", // 889
    "The stoves' history cannot be kept in %1: it is a network folder, where a database file that several laptops share locks up and is damaged. Keep the history on this laptop and share it through the team server.", // 890
    "The stoves' history file was damaged. It was kept as %1 and a new one was made: import the folders to fill it again.", // 891
    "", // 892
    "", // 893
    "", // 894
    "", // 895
    "", // 896
    "", // 897
    "", // 898
    "", // 899
    "Stoves", // 900
    "Serial number, customer or model", // 901
    "Records", // 902
    "Last record", // 903
    "What", // 904
    "Summary", // 905
    "%1 records, newest first", // 906
    "Not assigned (%1)", // 907
    "Put the chosen records on the stove:", // 908
    "Open", // 909
    "Write to the board...", // 910
    "Save the file...", // 911
    "Choose two parameter backups to see their differences, or one to compare it with the factory values.", // 912
    "%1 parameters differ between the backup of %2 and that of %3.", // 913
    "%1 parameters of the backup of %2 differ from the factory values.", // 914
    "After", // 915
    "Factory value", // 916
    "The serial number %1 is known with several models. Which stove is it?", // 917
    "Parameter change", // 918
    "Firmware update", // 919
    "Recording", // 920
    "Recording with alarms", // 921
    "Stove details", // 922
    "The stoves' history cannot be opened (nothing has been changed, open the page again to try again): %1", // 923
    "This history was made by a newer version of the program: it is only read here, nothing can be added to it.", // 924
    "No stove found for \"%1\".", // 925
    "This record keeps no file.", // 926
    "The recording is no longer at %1: the history keeps only its summary.", // 927
    "Choose the records, and give the stove's serial number and model.", // 928
    "%1 records put on the stove %2 (%3).", // 929
    "The file could not be written: %1", // 930
    "The records could not be assigned (nothing was changed): %1", // 931
    "This backup is of a %1 and the board is a %2: it is not written.", // 932
    "Search", // 933
    "Back to the home page", // 934
    "Timeline of the stove", // 935
    "Assign", // 936
    "Parameter differences", // 937
    "Happened %1 by the clock of the laptop that recorded it, recorded by %2 at %3 by its own clock, technician %4", // 938
    "Recorded by (laptop, its own clock)", // 939
    "Stove", // 940
    "Serial number of the stove this board belongs to, as on its nameplate. What is done while none is named is kept as not assigned", // 941
    "%1 records not yet shared", // 942
    "last sync %1", // 943
    "never synced", // 944
    "History", // 945
    "Share now", // 946
    "Import earlier files...", // 947
    "Import the reports, parameter backups, change journal, firmware backups and recordings left in the program's folders into the stoves' history? What was imported before is not added again.", // 948
    "%1 added, %2 already there, %3 skipped", // 949
    "Skipped, none of the known kinds: %1", // 950
    "The stoves' history cannot keep what is done now (%1). Nothing is lost: the files are written as always, and an import brings them into the history later.", // 951
    "the team server cannot be reached: nothing is lost, the next sync completes it", // 952
    "the team server refused the password: nothing is lost", // 953
    "Password for the team server (kept for this session only):", // 954
    "the sync did not go through: nothing is lost, the next sync completes it (%1)", // 955
    "sharing...", // 956
    "The serial number %1 is known as a %2 stove, but this board is a %3. Is it the same stove?", // 957
    "Then what is done stays not assigned until the stove's own serial number is named.", // 958
    "Known stove (%1): last visit %2 by %3, %4 parameters changed since factory", // 959
    "Known stove (%1): last visit %2 by %3", // 960
    "Known stove (%1): no visit yet, %2 records", // 961
    "New stove: nothing in the history yet", // 962
    "Known as %1: the board's identification tells which", // 963
    "the team server's schema is not this program's: records fetched, none sent", // 964
    "the team server wants a password: nothing is lost", // 965
    "not assigned", // 966
    "the history was made by a newer program: it is only read", // 967
    "Known stove (%1): %2 parameters changed since factory, no visit yet", // 968
    "", // 969
    "", // 970
    "", // 971
    "", // 972
    "", // 973
    "", // 974
    "", // 975
    "", // 976
    "", // 977
    "", // 978
    "", // 979
    "Reason", // 980
    "Why the values are changed (optional)", // 981
    "Recorded in the change journal with every value written to the board in this session: Set, Set all, the differences of Compare, a factory value, a bank and the firmware update", // 982
    "While the service visit runs, its reason is recorded", // 983
    "Filter by reason", // 984
    "Revert the chosen changes", // 985
    "Revert the day's changes", // 986
    "Revert the visit's changes", // 987
    "Going back", // 988
    "On the board now", // 989
    "To write", // 990
    "Note", // 991
    "changed since: the change wrote %1", // 992
    "holds the earlier value already", // 993
    "could not be read from the board", // 994
    "Write the ticked values", // 995
    "No board is connected: nothing was written.", // 996
    "These changes cannot be reverted:", // 997
    "no parameter row", // 998
    "no row of this model's table", // 999
    "written to a board of another model", // 1000
    "the write did not succeed", // 1001
    "the value before it is not known", // 1002
    "the value before it is no valid value of the row", // 1003
    "Nothing to write: no row is ticked.", // 1004
    "The board's values could not be read: nothing was written.", // 1005
    "Values written back: %1", // 1006
    "Choose a change in the list first.", // 1007
    "Earlier value written back", // 1008
    "The board on the line is no %1 board: nothing was written.", // 1009
    "Key parameters on the board", // 1010
    "Board value", // 1011
    "Unit", // 1012
    "not read", // 1013
    "", // 1014
    "", // 1015
    "", // 1016
    "", // 1017
    "", // 1018
    "", // 1019
    "Text size", // 1020
    "Look", // 1021
    "Dark", // 1022
    "High contrast (light)", // 1023
    "Keyboard shortcuts", // 1024
    "&Help", // 1025
    "Alt + underlined letter: the page or button of that name", // 1026
    "Tab, Shift+Tab: next, previous control. Space: press it", // 1027
    "Esc on the password page: back to the home page", // 1028
    "F1 to F10: colour of the fields you have edited", // 1029
    "Alt+Left, Alt+Right: previous, next step of the service visit", // 1030
    "Ctrl+R: factory value of the row (parameter pages)", // 1031
    "Page Up, Page Down: previous, next parameter page", // 1032
    "Esc on the test page: every output off", // 1033
    "Language", // 1034
    "on", // 1035
    "off", // 1036
    "", // 1037
    "Administrator password", // 1038
    "Steps of the visit", // 1039
    "", // 1040
    "", // 1041
    "", // 1042
    "", // 1043
    "", // 1044
    "", // 1045
    "", // 1046
    "", // 1047
    "", // 1048
    "", // 1049
    "", // 1050
    "", // 1051
    "", // 1052
    "", // 1053
    "", // 1054
    "", // 1055
    "", // 1056
    "", // 1057
    "", // 1058
    "", // 1059
    "", // 1060
    "", // 1061
    "", // 1062
    "", // 1063
    "", // 1064
    "", // 1065
    "", // 1066
    "", // 1067
    "", // 1068
    "", // 1069
    "", // 1070
    "", // 1071
    "", // 1072
    "", // 1073
    "", // 1074
    "", // 1075
    "", // 1076
    "", // 1077
    "", // 1078
    "", // 1079
    "", // 1080
    "", // 1081
    "", // 1082
    "", // 1083
    "", // 1084
    "", // 1085
    "", // 1086
    "", // 1087
    "", // 1088
    "", // 1089
    "", // 1090
    "", // 1091
    "", // 1092
    "", // 1093
    "", // 1094
    "", // 1095
    "", // 1096
    "", // 1097
    "", // 1098
    "", // 1099
    "Accepts %1", // 1100
    "%1 to %2", // 1101
    "Key: %1", // 1102
    "%1: %2 is outside the limits %3. The entry was refused.", // 1103
    "%1: %2 -> %3 (limits %4)", // 1104
    "Values of the file outside their limits were pulled to the nearest limit:", // 1105
    "%1 of %2", // 1106
    "%1, about %2 left", // 1107
    "View all: %1 of %2 rows read, %3 failed", // 1108
    "Set all: %1 of %2 board values written, %3 failed", // 1109
    "Wrong password. Try again.", // 1110
    "%1 - since %2", // 1111
    "Alarm code %1", // 1112
    "Recording to %1", // 1113
    "Recording saved in %1", // 1114
    "Back to the home page", // 1115
    "Previous page", // 1116
    "Next page", // 1117
    "Show a recording as graphs", // 1118
    "Parameters of this board", // 1119
    "Factory reset: the board's parameters back to their factory values", // 1120
    "Firmware update: replace the board's firmware with an S-record file (.mot)", // 1121
    "Put back the firmware saved before the last update", // 1122
    "Vestrel has asked the board to restart into its bootloader. If it does not answer, switch the board off and on again, then press Retry.", // 1123
    "Start the board's bootloader as its documentation says (on most boards a jumper or a button held while the power comes on), then press Retry.", // 1124
    "Factory reset: every parameter of the board goes back to its factory value and is stored on the board. A backup of the present values is offered first.", // 1125
    "Firmware update: the board's firmware is replaced with the chosen .mot file through its bootloader (a backup of the present firmware is offered first). Vestrel closes when it is done: then restart the board.", // 1126
    "Automatic test: %1", // 1127
    "Automatic test: %1 of %2 output values sent, %3 confirmed by the board, %4 not confirmed", // 1128
    "Whole recording", // 1129
    "Shows the whole recording across the window (key Home)", // 1130
    "", // 1131
    "", // 1132
    "", // 1133
    "", // 1134
    "", // 1135
    "", // 1136
    "", // 1137
    "", // 1138
    "", // 1139
    "", // 1140
    "", // 1141
    "", // 1142
    "", // 1143
    "", // 1144
    "", // 1145
    "", // 1146
    "", // 1147
    "", // 1148
    "", // 1149
    "", // 1150
    "", // 1151
    "", // 1152
    "", // 1153
    "", // 1154
    "", // 1155
    "", // 1156
    "", // 1157
    "", // 1158
    "", // 1159
    "", // 1160
    "", // 1161
    "", // 1162
    "", // 1163
    "", // 1164
    "", // 1165
    "", // 1166
    "", // 1167
    "", // 1168
    "", // 1169
    "", // 1170
    "", // 1171
    "", // 1172
    "", // 1173
    "", // 1174
    "", // 1175
    "", // 1176
    "", // 1177
    "", // 1178
    "", // 1179
    "", // 1180
    "", // 1181
    "", // 1182
    "", // 1183
    "", // 1184
    "", // 1185
    "", // 1186
    "", // 1187
    "", // 1188
    "", // 1189
    "", // 1190
    "", // 1191
    "", // 1192
    "", // 1193
    "", // 1194
    "", // 1195
    "", // 1196
    "", // 1197
    "", // 1198
    "", // 1199
    "", // 1200
    "", // 1201
    "", // 1202
    "", // 1203
    "", // 1204
    "", // 1205
    "", // 1206
    "", // 1207
    "", // 1208
    "", // 1209
    "", // 1210
    "", // 1211
    "", // 1212
    "", // 1213
    "", // 1214
    "", // 1215
    "", // 1216
    "", // 1217
    "", // 1218
    "", // 1219
    "", // 1220
    "", // 1221
    "", // 1222
    "", // 1223
    "", // 1224
    "", // 1225
    "", // 1226
    "", // 1227
    "", // 1228
    "", // 1229
    "", // 1230
    "", // 1231
    "", // 1232
    "", // 1233
    "", // 1234
    "", // 1235
    "", // 1236
    "", // 1237
    "", // 1238
    "", // 1239
    "", // 1240
    "", // 1241
    "", // 1242
    "", // 1243
    "", // 1244
    "", // 1245
    "", // 1246
    "", // 1247
    "", // 1248
    "", // 1249
    "", // 1250
    "", // 1251
    "", // 1252
    "", // 1253
    "", // 1254
    "", // 1255
    "", // 1256
    "", // 1257
    "", // 1258
    "", // 1259
    "", // 1260
    "", // 1261
    "", // 1262
    "", // 1263
    "", // 1264
    "", // 1265
    "", // 1266
    "", // 1267
    "", // 1268
    "", // 1269
    "", // 1270
    "", // 1271
    "", // 1272
    "", // 1273
    "", // 1274
    "", // 1275
    "", // 1276
    "", // 1277
    "", // 1278
    "", // 1279
    "", // 1280
    "", // 1281
    "", // 1282
    "", // 1283
    "", // 1284
    "", // 1285
    "", // 1286
    "", // 1287
    "", // 1288
    "", // 1289
    "", // 1290
    "", // 1291
    "", // 1292
    "", // 1293
    "", // 1294
    "", // 1295
    "", // 1296
    "", // 1297
    "", // 1298
    "", // 1299
};

} // namespace

// Gives the English list by reference, built on the first call and kept until the program ends.
// Being a local static, it is ready even for a caller that runs during the start-up of another
// source file, and the language guarantees that it is built once even when threads make the first
// call together. The list is const, so it stays a dependable fallback and yardstick whatever is
// loaded into textTable.
const QStringList& defaultTexts()
{
    // The lambda is called on the spot, so the list can be filled step by step and still be const
    // afterwards. Later calls skip it.
    static const QStringList texts = [] {
        QStringList t;
        // The array's declared length decides the size, 1300, so the list takes its memory once
        // and does not grow while it is filled.
        t.reserve(std::size(builtIn));
        // Goes through the array in order, so entry 159 of the array becomes text 159 of the list,
        // and empty entries are added like the others to hold their place. A comma forgotten in
        // the array would not stop the build: the two neighbouring literals would join into one,
        // every later text would move down by one, and the last entry would be a null pointer. The
        // size would still be 1300, so it takes a comparison of the texts to notice.
        for (const char* s : builtIn)
            t << QString::fromLatin1(s);
        // The finished list becomes the static object; nothing can be added to it from here on.
        return t;
    }();
    // A caller that needs a list to change takes a copy. QStringList shares its data between
    // copies until one is written to, so such a copy costs little and never alters this list.
    return texts;
}

// The table now in use, open to assignment: loading a language or going back to English replaces
// it as a whole. It may be shorter or longer than the English list and may have empty entries;
// text() copes with each of these. It is set during program start-up, and since C++ gives no order
// between source files there, start-up code elsewhere cannot count on it yet. Nothing locks it, so
// it must not be replaced while another thread looks up a text.
QStringList textTable = defaultTexts();

// Looks up one text for display, and accepts any index. With a language file of three lines whose
// third is empty, text(0) is the file's first line, text(2) is the English "Test HW" because the
// entry is empty, text(3) is the English "Parameters" because the file ends before it, and
// text(-1) is empty. Placeholders such as %1 are returned as they stand, for the caller to fill
// in. The result is a value, so it stays good after textTable is replaced.
QString text(int index)
{
    // Needed for two things: the fallback text, and the size that tells whether there is a
    // fallback at all. From index 1300 on there is none, so an entry of a longer language table is
    // returned even when it is empty. Each index is compared with the size of its own list before
    // at() is called, because at() must not be given an index out of range.
    const QStringList& english = defaultTexts();
    // An empty line of a language file is a text its translator has not written yet.
    if (index >= 0 && index < textTable.size() && (!textTable.at(index).isEmpty() || index >= english.size()))
        return textTable.at(index);
    // Reached when the loaded table is too short or its entry is empty. The English entry can be
    // empty as well, as 133 is, and then the result is an empty string: a number without a text
    // looks the same to the caller as one outside both tables.
    if (index >= 0 && index < english.size())
        return english.at(index);
    // For a negative index, or one beyond both tables. The caller gets an empty string and no
    // error, so a wrong number shows up as a blank place in a window or report.
    return QString();
}

} // namespace vestrel
