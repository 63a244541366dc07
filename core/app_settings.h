// Process-wide settings: service hosts and switches that the configuration
// file may override, values the core sets at start, the current user name,
// and a few derived values the request layer sends with every request.
// Any thread may call; each value is guarded by one internal mutex, so the
// current user name written by the core worker can be read by the window.
#pragma once
#include <string>

// Application server: host of every new user session.
std::string get_app_server();
void set_app_server(std::string host);

// Second service host, copied by each new user session.
std::string get_second_server();
void set_second_server(std::string host);

// CGI dump switch: 1 prints every request and reply, 0 does not.
int get_cgi_dump();
void set_cgi_dump(int on);

// Track statistics action ("all" by default); read by nothing.
std::string get_track_stats_action();
void set_track_stats_action(std::string action);

int get_min_track_length();
void set_min_track_length(int seconds);
int get_max_track_length();
void set_max_track_length(int seconds);

// Name of the user whose session is current; empty before the first login.
std::string get_current_user();
void set_current_user(std::string user);

// Brand word, "airvane" once the core has started.
std::string get_brand();
void set_brand(std::string brand);

// Device type, app_default::global_device_type once the core has started.
std::string get_device_type();
void set_device_type(std::string type);

// The built-in account that the automatic sign-in uses. Defaults are the
// program's built-in values; the configuration file may override them
// (section "account", keys "user" and "pwd").
std::string get_account_user();
void set_account_user(std::string user);
std::string get_account_pwd();
void set_account_pwd(std::string pwd);

// TCP port of the phone's command connection, "1234" by default.
std::string get_command_port();
void set_command_port(std::string port);

// TCP port of the web remote's page, "8321" by default; "0" turns the web
// remote off (configuration section "remote", key "web_port").
std::string get_web_port();
void set_web_port(std::string port);

// The folder the web remote serves its page from (the resource folder's
// web/, ending in '/'); set by the program before the core starts.
std::string get_web_folder();
void set_web_folder(std::string folder);

// Derived values, computed on every call.
std::string get_client_id();       // brand word + ":" + app_default::global_app_name
std::string get_device_id();       // 12 lower-case hex digits of a hardware address, or empty
std::string get_user_agent();      // app_default::global_user_agent
std::string get_help_site_host();  // built-in host of the help pages
