// `txt`: texts and buttons over the view (txt_objects.h), made and managed by command.
#pragma once

void register_txt_commands();
