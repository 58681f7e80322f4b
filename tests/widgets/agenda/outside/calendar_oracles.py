# The outside readers of the calendar's labels, asked on standard input as
# JSON {"from": year, "to": year}: python3-holidays' US federal holidays (their
# observed days left out) and python3-lunardate's lunar date of every day.
import json
import sys
from datetime import date, timedelta

import holidays
from lunardate import LunarDate

request = json.load(sys.stdin)
first, last = request["from"], request["to"]
us = []
for day, name in sorted(holidays.US(years=range(first, last + 1)).items()):
    if "Observed" not in name:
        us.append([day.isoformat(), name])
lunar = []
day = date(first, 1, 1)
while day.year <= last:
    l = LunarDate.fromSolarDate(day.year, day.month, day.day)
    lunar.append([day.isoformat(), l.year, l.month, l.day, bool(l.isLeapMonth)])
    day += timedelta(days=1)
json.dump({"us": us, "lunar": lunar}, sys.stdout, ensure_ascii=False)
