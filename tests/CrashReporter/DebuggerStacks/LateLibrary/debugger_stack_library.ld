/* Puts the late library's padding section right before its .debug_frame, so
   that the section starts where the padding ends, 0xf00 bytes into a page. */
SECTIONS {
  .tessivar_debug_frame_padding 0 : { KEEP(*(.tessivar_debug_frame_padding)) }
} INSERT BEFORE .debug_frame;
