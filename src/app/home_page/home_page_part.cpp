#include "app/home_page/home_page_part.h"

#include "app/home_page/home_page_state.h"

HomePagePart::HomePagePart(HomePageState& page, const QString& name) : QObject(&page), page_(page) {
    setObjectName(name);
}

HomePagePart::~HomePagePart() = default;
