// ZOQ SDK: Mail composition and the SMTP client.
#pragma once
