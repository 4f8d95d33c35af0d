#pragma once
// Whether a real Vulkan device can be created here: on machines without a
// GPU, through Mesa's software driver.
bool CanCreateVulkanDevice();
