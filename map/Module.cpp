#include "map/Module.h"

namespace korvel {

CKorvelApp::CKorvelApp() = default;
CKorvelApp::~CKorvelApp() = default;

namespace {
CKorvelModule gModule;
}  // namespace

CKorvelModule& Module() { return gModule; }

}  // namespace korvel
