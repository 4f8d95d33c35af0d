/*
 * Holds, one macro per library, the lists of every external function reached through the ff::
 * pointers; the lists expand to nothing by themselves. Each list macro takes the three entry
 * macros F, O and T as parameters and invokes one of them per function, so whoever expands a list
 * decides what each entry becomes. ff_api.h passes FF_DECLARE for F and FF_DECLARE_TYPED for both
 * O and T, turning every entry into an extern pointer declaration in namespace ff. Because the
 * names live only here, any other expansion of the same lists with other entry macros stays in
 * step with those declarations.
 */
#pragma once
// The one list of every media-library function the engine calls, per
// library. Each entry becomes a process-wide pointer ff::<name>, bound by
// name when its library is loaded and cleared when it is unloaded.
//   F(name)        mandatory, typed from the library header's prototype
//   O(name, type)  optional: stays nullptr when the library lacks it
//   T(name, type)  mandatory with an explicit type (names the C++ headers
//                  overload, or that no header declares)
// To call a new function, add it here; nothing else needs to change.

#define FF_AVUTIL_FUNCTIONS(F, O, T)                                                       \
  F(avutil_version) F(avutil_configuration) F(avutil_license) F(av_version_info)          \
  F(av_log) F(av_vlog) F(av_log_default_callback) F(av_log_format_line2)                  \
  F(av_log_get_flags) F(av_log_get_level) F(av_log_set_callback) F(av_log_set_flags)      \
  F(av_log_set_level) F(av_default_item_name) F(av_strerror)                              \
  F(av_malloc) F(av_mallocz) F(av_calloc) F(av_realloc) F(av_realloc_f)                   \
  F(av_realloc_array) F(av_free) F(av_freep) F(av_strdup) F(av_strndup) F(av_memdup)      \
  F(av_fast_malloc) F(av_fast_realloc) F(av_max_alloc) F(av_dynarray_add_nofree)          \
  F(av_asprintf) F(av_strlcpy) F(av_strlcat) F(av_strstart) F(av_stristart)               \
  F(av_stristr) F(av_strcasecmp) F(av_strncasecmp) F(av_get_token) F(av_match_name)       \
  F(av_utf8_decode) F(av_strtod) F(av_escape) F(av_append_path_component)                 \
  F(av_dict_get) F(av_dict_set) F(av_dict_set_int) F(av_dict_copy) F(av_dict_free)        \
  F(av_dict_count) F(av_dict_parse_string) F(av_dict_get_string)                          \
  F(av_opt_find) F(av_opt_find2) F(av_opt_next) F(av_opt_set) F(av_opt_set_int)           \
  F(av_opt_set_double) F(av_opt_set_q) F(av_opt_set_bin) F(av_opt_set_image_size)         \
  F(av_opt_set_pixel_fmt) F(av_opt_set_sample_fmt) F(av_opt_set_chlayout)                 \
  F(av_opt_set_dict) F(av_opt_set_dict2) F(av_opt_set_defaults) F(av_opt_get)             \
  F(av_opt_get_int) F(av_opt_get_double) F(av_opt_get_q) F(av_opt_eval_flags) \
  F(av_opt_free) F(av_opt_child_class_iterate) F(av_opt_show2) F(av_opt_is_set_to_default) \
  F(av_frame_alloc) F(av_frame_free) F(av_frame_ref) F(av_frame_unref)                    \
  F(av_frame_move_ref) F(av_frame_clone) F(av_frame_get_buffer) F(av_frame_is_writable)   \
  F(av_frame_make_writable) F(av_frame_copy) F(av_frame_copy_props)                       \
  F(av_frame_get_side_data) F(av_frame_new_side_data) F(av_frame_remove_side_data)        \
  F(av_frame_side_data_name)                                                              \
  F(av_buffer_alloc) F(av_buffer_allocz) F(av_buffer_create) F(av_buffer_ref)             \
  F(av_buffer_unref) F(av_buffer_default_free) F(av_buffer_is_writable)                   \
  F(av_buffer_make_writable) F(av_buffer_realloc)                                         \
  F(av_reduce) F(av_mul_q) F(av_div_q) F(av_add_q) F(av_sub_q) F(av_d2q) F(av_nearer_q)   \
  F(av_find_nearest_q_idx) F(av_gcd) F(av_rescale) F(av_rescale_rnd) F(av_rescale_q)      \
  F(av_rescale_q_rnd) F(av_rescale_delta) F(av_compare_ts) F(av_compare_mod)              \
  F(av_add_stable) F(av_get_time_base_q)                                                  \
  F(av_gettime) F(av_gettime_relative) F(av_usleep) F(av_parse_time)                      \
  F(av_parse_video_size) F(av_parse_video_rate) F(av_parse_ratio) F(av_parse_color)       \
  F(av_small_strptime) F(av_timegm)                                                       \
  F(av_get_pix_fmt) F(av_get_pix_fmt_name) F(av_get_pix_fmt_string) F(av_pix_fmt_desc_get) \
  F(av_pix_fmt_desc_next) F(av_pix_fmt_desc_get_id) F(av_pix_fmt_count_planes)            \
  F(av_get_bits_per_pixel) F(av_get_padded_bits_per_pixel)                                \
  F(av_pix_fmt_get_chroma_sub_sample) F(av_find_best_pix_fmt_of_2)                        \
  F(av_get_sample_fmt) F(av_get_sample_fmt_name) F(av_get_bytes_per_sample)               \
  F(av_sample_fmt_is_planar) F(av_get_packed_sample_fmt) F(av_get_planar_sample_fmt)      \
  F(av_samples_get_buffer_size) F(av_samples_alloc) F(av_samples_copy)                    \
  F(av_samples_set_silence) F(av_samples_fill_arrays)                                     \
  F(av_image_get_buffer_size) F(av_image_fill_arrays) F(av_image_fill_linesizes)          \
  F(av_image_copy) F(av_image_copy_plane) F(av_image_copy_to_buffer) F(av_image_alloc)    \
  F(av_image_check_size) F(av_image_check_sar)                                            \
  F(av_channel_layout_default) F(av_channel_layout_from_mask)                             \
  F(av_channel_layout_from_string) F(av_channel_layout_describe)                          \
  F(av_channel_layout_uninit) F(av_channel_layout_copy) F(av_channel_layout_compare)      \
  F(av_channel_layout_check) F(av_channel_layout_channel_from_index)                      \
  F(av_channel_layout_index_from_channel) F(av_channel_layout_standard)                   \
  F(av_channel_name) F(av_channel_from_string)                                            \
  F(av_get_media_type_string) F(av_get_picture_type_char)                                 \
  F(av_get_cpu_flags) F(av_force_cpu_flags) F(av_parse_cpu_caps) F(av_cpu_count)          \
  F(av_display_rotation_get) F(av_display_rotation_set) F(av_display_matrix_flip)        \
  F(av_hwdevice_find_type_by_name) F(av_hwdevice_get_type_name)                           \
  F(av_hwdevice_iterate_types) F(av_hwdevice_ctx_alloc) F(av_hwdevice_ctx_init)           \
  F(av_hwdevice_ctx_create) F(av_hwdevice_ctx_create_derived) F(av_hwframe_ctx_alloc)     \
  F(av_hwframe_ctx_init) F(av_hwframe_get_buffer) F(av_hwframe_transfer_data)             \
  F(av_hwdevice_get_hwframe_constraints) F(av_hwframe_constraints_free)                   \
  F(av_fifo_alloc2) F(av_fifo_freep2) F(av_fifo_write) F(av_fifo_read) F(av_fifo_peek)    \
  F(av_fifo_can_read) F(av_fifo_can_write) F(av_fifo_grow2) F(av_fifo_reset2)             \
  F(av_expr_parse) F(av_expr_eval) F(av_expr_free) F(av_expr_parse_and_eval)              \
  F(av_bprint_init) F(av_bprint_finalize) F(av_bprintf) F(av_bprint_chars)                \
  F(av_timecode_init_from_string) F(av_timecode_make_string) F(av_timecode_check_frame_rate)

// Every line of a list but the last ends in a backslash, and the continued lines form a single
// logical line. A new entry on a new last line therefore needs a backslash added to the line
// before it. A // comment may not sit inside a list: line splicing happens before comments are
// removed, so such a comment would swallow the rest of the macro and silently drop the following
// entries.
#define FF_SWSCALE_FUNCTIONS(F, O, T)                                                      \
  F(swscale_version) F(sws_alloc_context) F(sws_init_context) F(sws_freeContext)          \
  F(sws_get_class) F(sws_getCachedContext) F(sws_getContext) F(sws_scale)                 \
  F(sws_isSupportedInput) F(sws_isSupportedOutput) F(sws_setColorspaceDetails)            \
  F(sws_getCoefficients)

// Entries follow one another with no separator, so each entry macro's expansion must be a complete
// declaration on its own. FF_DECLARE ends in a semicolon to keep that rule. For example,
// F(swr_init) expands under FF_DECLARE to extern decltype(&::swr_init) swr_init; which gives
// ff::swr_init exactly the pointer type of the header's prototype. Without that semicolon,
// neighbouring entries would run together into one ill-formed declaration.
#define FF_SWRESAMPLE_FUNCTIONS(F, O, T)                                                   \
  F(swresample_version) F(swr_alloc) F(swr_alloc_set_opts2) F(swr_convert) F(swr_free)    \
  F(swr_get_class) F(swr_init) F(swr_is_initialized) F(swr_set_compensation)              \
  F(swr_get_delay) F(swr_next_pts) F(swr_set_channel_mapping) F(swr_set_matrix)           \
  F(swr_convert_frame) F(swr_config_frame)

// F entries take their type from decltype(&::name), so each name here must be declared in the
// global namespace, exactly once, by the headers that media_headers.h pulls in. A name those
// headers do not declare, or one they overload, stops the build where the list is expanded, not
// when the library is bound. Such a name belongs under T, with its pointer type written out.
#define FF_AVCODEC_FUNCTIONS(F, O, T)                                                      \
  F(avcodec_version) F(avcodec_configuration) F(avcodec_license)                          \
  F(avcodec_alloc_context3) F(avcodec_free_context) F(avcodec_open2) F(avcodec_close)     \
  F(avcodec_get_class) F(avcodec_get_subtitle_rect_class)                                 \
  F(avcodec_parameters_alloc) F(avcodec_parameters_free) F(avcodec_parameters_copy)       \
  F(avcodec_parameters_from_context) F(avcodec_parameters_to_context)                     \
  F(avcodec_send_packet) F(avcodec_receive_frame) F(avcodec_send_frame)                   \
  F(avcodec_receive_packet) F(avcodec_flush_buffers) F(avcodec_decode_subtitle2)          \
  F(avcodec_encode_subtitle) F(avsubtitle_free) F(avcodec_default_get_buffer2)            \
  F(avcodec_default_get_format) F(avcodec_get_hw_config) F(avcodec_get_hw_frames_parameters) \
  F(avcodec_find_decoder) F(avcodec_find_decoder_by_name) F(avcodec_find_encoder)         \
  F(avcodec_find_encoder_by_name) F(av_codec_iterate) F(av_codec_is_encoder)              \
  F(av_codec_is_decoder) F(avcodec_descriptor_get) F(avcodec_descriptor_get_by_name)      \
  F(avcodec_descriptor_next) F(avcodec_get_name) F(avcodec_get_type) F(av_get_profile_name) \
  F(avcodec_profile_name) F(av_get_audio_frame_duration) F(av_get_audio_frame_duration2)  \
  F(av_get_exact_bits_per_sample) F(av_get_bits_per_sample) F(avcodec_pix_fmt_to_codec_tag) \
  F(av_packet_alloc) F(av_packet_free) F(av_packet_ref) F(av_packet_unref)                \
  F(av_packet_move_ref) F(av_packet_clone) F(av_packet_copy_props)                        \
  F(av_packet_make_refcounted) F(av_packet_make_writable) F(av_packet_rescale_ts)         \
  F(av_packet_new_side_data) F(av_packet_add_side_data) F(av_packet_get_side_data)        \
  F(av_packet_side_data_name) F(av_new_packet) F(av_shrink_packet) F(av_grow_packet)      \
  F(av_bsf_get_by_name) F(av_bsf_iterate) F(av_bsf_get_class) F(av_bsf_alloc)             \
  F(av_bsf_init) F(av_bsf_send_packet) F(av_bsf_receive_packet) F(av_bsf_flush)           \
  F(av_bsf_free) F(av_bsf_list_parse_str) F(av_bsf_get_null_filter)                       \
  F(av_parser_init) F(av_parser_parse2) F(av_parser_close) F(av_cpb_properties_alloc)     \
  F(av_fast_padded_malloc) F(av_rdft_init) F(av_rdft_calc) F(av_rdft_end)

// The only O entry in this list comes last and carries its pointer type, enum AVCodecID (*)(const
// char*). It needs no header prototype, because its type does not come from decltype. Unlike the F
// entries around it, ff::ff_guess_image2_codec may still be nullptr after avformat is bound, so
// every caller has to compare it with nullptr before calling through it.
#define FF_AVFORMAT_FUNCTIONS(F, O, T)                                                     \
  F(avformat_version) F(avformat_configuration) F(avformat_license)                       \
  F(avformat_network_init) F(avformat_network_deinit) F(avformat_get_class)               \
  F(avformat_alloc_context) F(avformat_free_context) F(avformat_open_input)               \
  F(avformat_close_input) F(avformat_find_stream_info) F(avformat_alloc_output_context2)  \
  F(avformat_new_stream) F(avformat_query_codec) F(avformat_write_header)                 \
  F(avformat_init_output) F(av_write_trailer) F(av_interleaved_write_frame)               \
  F(av_write_frame) F(av_read_frame) F(av_read_play) F(av_read_pause) F(av_seek_frame)    \
  F(avformat_seek_file) F(avformat_flush) F(av_find_input_format) F(av_guess_format)      \
  F(av_guess_codec) F(av_guess_sample_aspect_ratio) F(av_dump_format)                     \
  F(av_guess_frame_rate)                                                                  \
  F(av_find_best_stream) F(av_find_program_from_stream) F(av_new_program)                 \
  F(av_program_add_stream_index) F(avformat_match_stream_specifier)                       \
  F(av_stream_get_side_data) F(av_stream_new_side_data)                                   \
  F(avformat_transfer_internal_stream_timing_info) F(av_stream_get_codec_timebase)        \
  F(av_stream_get_parser) F(av_stream_get_end_pts) F(av_muxer_iterate)                    \
  F(av_demuxer_iterate) F(av_sdp_create) F(av_filename_number_test) F(av_url_split)       \
  F(av_codec_get_tag) F(av_codec_get_id) F(av_index_search_timestamp)                     \
  F(av_codec_get_tag2)                                                                     \
  F(avformat_index_get_entries_count) F(avformat_index_get_entry)                         \
  F(avformat_index_get_entry_from_timestamp) F(av_get_output_timestamp)                   \
  F(av_probe_input_format) F(av_probe_input_format2)           \
  F(av_pkt_dump_log2)                                                                      \
  F(avio_open) F(avio_open2) F(avio_close) F(avio_closep) F(avio_alloc_context)           \
  F(avio_context_free) F(avio_read) F(avio_write) F(avio_w8) F(avio_seek) F(avio_skip)    \
  F(avio_size) F(avio_feof) F(avio_flush) F(avio_printf) F(avio_check)                    \
  F(avio_find_protocol_name) F(avio_enum_protocols) F(avio_open_dyn_buf)                  \
  F(avio_close_dyn_buf) F(avio_get_dyn_buf)                                               \
  O(ff_guess_image2_codec, enum AVCodecID (*)(const char*))

// Calling ff::name for a function that appears in no list does not compile, because no such
// pointer is declared. A new function goes into the list of the library that exports it, since
// each list is bound against its own library. For example, av_buffersink_get_hw_frames_ctx sits
// here and not in the avutil list, although it hands back a hardware frames context.
#define FF_AVFILTER_FUNCTIONS(F, O, T)                                                     \
  F(avfilter_version) F(avfilter_configuration) F(avfilter_license) F(avfilter_get_class) \
  F(av_filter_iterate) F(avfilter_get_by_name) F(avfilter_graph_alloc)                    \
  F(avfilter_graph_free) F(avfilter_graph_config) F(avfilter_graph_parse2)                \
  F(avfilter_graph_parse_ptr) F(avfilter_graph_create_filter)                             \
  F(avfilter_graph_alloc_filter) F(avfilter_graph_get_filter)                             \
  F(avfilter_graph_request_oldest) F(avfilter_graph_send_command)                         \
  F(avfilter_graph_queue_command) F(avfilter_graph_set_auto_convert)                      \
  F(avfilter_graph_dump) F(avfilter_link) F(avfilter_init_str) F(avfilter_init_dict)      \
  F(avfilter_free) F(avfilter_inout_alloc) F(avfilter_inout_free) F(avfilter_pad_get_name) \
  F(avfilter_pad_get_type) F(avfilter_filter_pad_count) F(avfilter_process_command)       \
  F(av_buffersrc_add_frame) F(av_buffersrc_add_frame_flags) F(av_buffersrc_write_frame)   \
  F(av_buffersrc_close) F(av_buffersrc_get_nb_failed_requests)                            \
  F(av_buffersrc_parameters_alloc) F(av_buffersrc_parameters_set)                         \
  F(av_buffersink_get_frame) F(av_buffersink_get_frame_flags) F(av_buffersink_get_samples) \
  F(av_buffersink_set_frame_size) F(av_buffersink_get_type) F(av_buffersink_get_time_base) \
  F(av_buffersink_get_format) F(av_buffersink_get_frame_rate) F(av_buffersink_get_w)      \
  F(av_buffersink_get_h) F(av_buffersink_get_sample_aspect_ratio)                         \
  F(av_buffersink_get_channels) F(av_buffersink_get_ch_layout)                            \
  F(av_buffersink_get_sample_rate) F(av_buffersink_get_hw_frames_ctx)

// A one-line list, so it needs no backslash until a second line is added. It still takes all three
// entry macros although it uses only F. ff_api.h expands every list with the same three arguments,
// so every list macro has to accept them, including lists with no O or T entries.
#define FF_AVDEVICE_FUNCTIONS(F, O, T) F(avdevice_version) F(avdevice_register_all)

// The system C library. Explicit types: the C++ headers overload several of
// these names.
#define FF_LIBC_FUNCTIONS(F, O, T)                                                         \
  T(atoi, int (*)(const char*)) T(fclose, int (*)(FILE*)) T(ferror, int (*)(FILE*))       \
  T(fopen, FILE* (*)(const char*, const char*))                                           \
  T(fprintf, int (*)(FILE*, const char*, ...))                                            \
  T(fread, size_t (*)(void*, size_t, size_t, FILE*))                                      \
  T(fseek, int (*)(FILE*, long, int)) T(ftell, long (*)(FILE*))                           \
  T(fwrite, size_t (*)(const void*, size_t, size_t, FILE*))                               \
  T(snprintf, int (*)(char*, size_t, const char*, ...))                                   \
  T(sscanf, int (*)(const char*, const char*, ...))                                       \
  T(strchr, const char* (*)(const char*, int))                                            \
  T(strcmp, int (*)(const char*, const char*))                                            \
  T(strcspn, size_t (*)(const char*, const char*))                                        \
  T(strncmp, int (*)(const char*, const char*, size_t))                                   \
  T(strrchr, const char* (*)(const char*, int))                                           \
  T(strstr, const char* (*)(const char*, const char*))                                    \
  T(strtod, double (*)(const char*, char**)) T(strtok, char* (*)(char*, const char*))     \
  T(strtol, long (*)(const char*, char**, int))                                           \
  T(vsprintf, int (*)(char*, const char*, va_list))                                       \
  T(vsnprintf, int (*)(char*, size_t, const char*, va_list))

// SDL_SetYUVConversionMode is optional and typed void (*)(SDL_YUV_CONVERSION_MODE), so that SDL
// enum must be visible wherever the list is expanded, as must every SDL prototype the F entries
// take decltype of. FF_DECLARE_TYPED spells the pointer through std::type_identity_t, so it
// becomes extern std::type_identity_t<void (*)(SDL_YUV_CONVERSION_MODE)> SDL_SetYUVConversionMode;
// the plain form extern void (*)(SDL_YUV_CONVERSION_MODE) SDL_SetYUVConversionMode; would not
// parse. The same wrapping serves the T entries of the C library list above.
#define FF_SDL2_FUNCTIONS(F, O, T)                                                         \
  F(SDL_GetVersion) F(SDL_Init) F(SDL_InitSubSystem) F(SDL_QuitSubSystem) F(SDL_WasInit)  \
  F(SDL_Quit) F(SDL_GetError) F(SDL_SetHint) F(SDL_getenv) F(SDL_setenv) F(SDL_Delay)     \
  F(SDL_TLSCleanup)                                                                       \
  F(SDL_GetTicks) F(SDL_CreateMutex) F(SDL_DestroyMutex) F(SDL_LockMutex)                 \
  F(SDL_UnlockMutex) F(SDL_CreateCond) F(SDL_DestroyCond) F(SDL_CondSignal)               \
  F(SDL_CondWait) F(SDL_CondWaitTimeout) F(SDL_CreateThread) F(SDL_WaitThread)            \
  F(SDL_GetNumAudioDrivers) F(SDL_GetAudioDriver) F(SDL_GetCurrentAudioDriver)            \
  F(SDL_AudioInit) F(SDL_AudioQuit) F(SDL_GetNumAudioDevices) F(SDL_GetAudioDeviceName)   \
  F(SDL_OpenAudioDevice) F(SDL_CloseAudioDevice) F(SDL_PauseAudioDevice)                  \
  F(SDL_GetAudioDeviceStatus) F(SDL_LockAudioDevice) F(SDL_UnlockAudioDevice)             \
  F(SDL_GetNumVideoDrivers) F(SDL_GetVideoDriver) F(SDL_GetCurrentVideoDriver)            \
  F(SDL_CreateWindow) F(SDL_DestroyWindow) F(SDL_ShowWindow) F(SDL_HideWindow)            \
  F(SDL_SetWindowTitle) F(SDL_SetWindowSize) F(SDL_GetWindowSize) F(SDL_SetWindowPosition) \
  F(SDL_GetWindowID) F(SDL_GetWindowTitle) F(SDL_GetWindowFlags) F(SDL_SetWindowHitTest)    \
  F(SDL_PushEvent) F(SDL_GetRenderer) F(SDL_GetWindowFromID)                             \
  F(SDL_CreateRenderer) F(SDL_DestroyRenderer) F(SDL_CreateTexture) F(SDL_DestroyTexture) \
  F(SDL_UpdateTexture) F(SDL_UpdateYUVTexture) F(SDL_RenderClear) F(SDL_RenderCopy)       \
  F(SDL_RenderPresent) F(SDL_SetRenderDrawColor) F(SDL_PollEvent) F(SDL_PumpEvents)       \
  O(SDL_SetYUVConversionMode, void (*)(SDL_YUV_CONVERSION_MODE))

// Every entry here is F and so counts as mandatory, including each of the separate _i16 sample
// functions. A function that only some builds of the library export would have to move to O, with
// its pointer type written out. After that move, each of its callers would also need a nullptr
// check before calling it.
#define FF_SOUNDTOUCH_FUNCTIONS(F, O, T)                                                   \
  F(soundtouch_createInstance) F(soundtouch_destroyInstance)                              \
  F(soundtouch_getVersionString) F(soundtouch_getVersionString2) F(soundtouch_getVersionId) \
  F(soundtouch_setRate) F(soundtouch_setTempo) F(soundtouch_setRateChange)                \
  F(soundtouch_setTempoChange) F(soundtouch_setPitch) F(soundtouch_setPitchOctaves)       \
  F(soundtouch_setPitchSemiTones) F(soundtouch_setChannels) F(soundtouch_setSampleRate)   \
  F(soundtouch_flush) F(soundtouch_putSamples) F(soundtouch_putSamples_i16)               \
  F(soundtouch_clear) F(soundtouch_setSetting) F(soundtouch_getSetting)                   \
  F(soundtouch_numUnprocessedSamples) F(soundtouch_receiveSamples)                        \
  F(soundtouch_receiveSamples_i16) F(soundtouch_numSamples) F(soundtouch_isEmpty)

// A single entry on one line, so, as with the avdevice list, no backslash is needed until a second
// line is added. Like every pointer here it is cleared when its library is unloaded. Code that may
// run after that, such as teardown at process end, compares the pointer with nullptr first, as
// THwDevice's destructor does with ff::av_buffer_unref.
#define FF_LIBMFX_FUNCTIONS(F, O, T) F(MFXInit)
