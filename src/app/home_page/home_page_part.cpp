#include "app/home_page/home_page_part.h"

#include "app/home_page/home_page_context.h"

HomePagePart::HomePagePart(HomePageContext& context, const QString& name)
    : QObject(context.partOwner()), context_(context) {
    setObjectName(name);
}

HomePagePart::~HomePagePart() = default;
