// The client list: reading and copying the nicknames of many clients.
