#include "trainer/app/app.h"
#include "trainer/settings/config.h"

namespace tarvelo {

nlohmann::ordered_json App::_load_config() const { return nlohmann::ordered_json::object(); }
void App::_save_config() {}

} // namespace tarvelo

namespace tarvelo {
nlohmann::ordered_json default_config() { return nlohmann::ordered_json::object(); }
void overlay_lane_colors(const nlohmann::ordered_json&, LaneColors&) {}
long long config_int(const nlohmann::ordered_json&, const char*, long long f) { return f; }
double config_number(const nlohmann::ordered_json&, const char*, double f) { return f; }
bool config_bool(const nlohmann::ordered_json&, const char*, bool f) { return f; }
std::string config_string(const nlohmann::ordered_json&, const char*, const std::string& f) { return f; }
} // namespace tarvelo
